#include "capture/CaptureDevice.h"

#include "capture/DeviceList.h"
#include "capture/TestPatternDevice.h"
#include "capture/V4l2Catalog.h"
#include "capture/V4l2Device.h"
#include "capture/VideoFormatBlock.h"
#include "config/Settings.h"
#include "FakeV4l2Io.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace stillwave {
namespace {

using test::FakeV4l2Io;

std::vector<std::string> Names(DeviceList& list)
{
    std::vector<std::string> names;
    DeviceInfo info;
    for (int i = 0; list.Info(i, info); ++i)
        names.push_back(info.name + " (" + info.version + ")");
    return names;
}

// For nodes 0, 1 and 3 the factory gives null at 2, which ends the cameras: 3 is not listed and
// the Test Pattern takes index 2. For 1 and 2 the gap is already at 0, so the Test Pattern is the
// only device.
TEST(DeviceList, StopsAtFirstGapAndEndsWithTestPattern)
{
    const struct {
        std::set<int> present;
        std::vector<std::string> expected;
    } cases[] = {
        {{0, 1, 3}, {"Cam 0 (1.0.0)", "Cam 1 (1.0.0)", "Test Pattern (1.0)"}},
        {{1, 2}, {"Test Pattern (1.0)"}},
        {{}, {"Test Pattern (1.0)"}},
    };
    for (const auto& c : cases) {
        const std::set<int> present = c.present;
        DeviceList list([present](int index) -> std::unique_ptr<CaptureDevice> {
            if (!present.count(index))
                return nullptr;
            // Built without an io object, which is enough here because the test does not open
            // these devices.
            return std::make_unique<V4l2Device>(nullptr, "/dev/video" + std::to_string(index),
                                                "Cam " + std::to_string(index), "1.0.0");
        });
        EXPECT_EQ(Names(list), c.expected);
        const int last = list.Count() - 1;
        const std::unique_ptr<CaptureDevice> pattern = list.Create(last);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->Name(), "Test Pattern");
        EXPECT_FALSE(list.Create(last + 1));
        DeviceInfo info;
        EXPECT_FALSE(list.Info(last + 1, info));
    }
}

TEST(DeviceList, NetworkCamerasFollowTheLocalDevicesSoStoredIndicesKeepTheirMeaning)
{
    ConfigTree tree;
    NetworkCameraSettings garden;
    garden.name = "Garden";
    garden.url = "rtsp://admin:hunter2@garden/live";
    NetworkCameraSettings gate;
    gate.url = "http://gate/snapshot.jpg";
    ASSERT_TRUE(NetworkCameraSettings::WriteAll(tree, {garden, gate}));

    DeviceList list([](int index) -> std::unique_ptr<CaptureDevice> {
        if (index > 0)
            return nullptr;
        return std::make_unique<V4l2Device>(nullptr, "/dev/video0", "Cam 0", "1.0.0");
    });
    list.SetNetworkCameras(DeviceList::ProfileCameras(tree));
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"Cam 0 (1.0.0)", "Test Pattern (1.0)",
                                        "Garden (rtsp://admin@garden/live)",
                                        "http://gate/snapshot.jpg (http://gate/snapshot.jpg)"}));
    const std::unique_ptr<CaptureDevice> camera = list.Create(2);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->Name(), "Garden");
    EXPECT_FALSE(list.Create(4));

    // Removing the first camera leaves no gap: the second becomes "Camera 1".
    ASSERT_TRUE(NetworkCameraSettings::WriteAll(tree, {gate}));
    EXPECT_FALSE(tree.FindGroup("Camera 2"));
    const std::optional<NetworkCameraSettings> first = NetworkCameraSettings::Read(tree, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->url, gate.url);
    EXPECT_TRUE(IsSecretSetting("Camera 1", "Password"));
}

TEST(DeviceList, V4l2CatalogCountsCaptureNodesOnly)
{
    // A camera's metadata node between two cameras must not end the list.
    auto io = std::make_shared<FakeV4l2Io>();
    // The version packs one part into each byte: 0x050A03 is 5, 10 and 3, listed as 5.10.3, and
    // 0x0600FF is 6.0.255.
    io->nodes = {{"/dev/video0", {"Front Cam", 0x050A03, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING}},
                 {"/dev/video1", {"Front Cam", 0x050A03, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING}},
                 {"/dev/video2", {"USB Grabber", 0x0600FF, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE}}};
    DeviceList list(V4l2DeviceFactory(io));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Front Cam (5.10.3)", "USB Grabber (6.0.255)",
                                                     "Test Pattern (1.0)"}));
    // List positions are not node numbers: with the metadata node left out, index 1 is
    // /dev/video2.
    const std::unique_ptr<CaptureDevice> second = list.Create(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(static_cast<V4l2Device&>(*second).Path(), "/dev/video2");
}

TEST(VideoFormatBlock, RoundTripsAndRefusesForeignBlocks)
{
    const VideoFormat format{1280, 720, MakeFourcc('R', 'G', 'B', '3')};
    const std::string block = EncodeVideoFormat(format);
    ASSERT_EQ(block.size(), kVideoFormatBlockSize);
    // Numbers take four bytes, lowest first: 1280 is 0x0500, giving 00 05 00 00, and 720 is
    // 0x02D0, giving D0 02 00 00. The length 8 is passed because the first zero byte would
    // otherwise end the string.
    EXPECT_EQ(block.substr(0, 8), std::string("\x00\x05\x00\x00\xD0\x02\x00\x00", 8));
    VideoFormat decoded;
    ASSERT_TRUE(DecodeVideoFormat(block, decoded));
    EXPECT_EQ(decoded, format);
    // A later layout that appends fields is still read.
    ASSERT_TRUE(DecodeVideoFormat(block + "more", decoded));
    EXPECT_EQ(decoded, format);

    // Overwrites bytes in a copy without changing its length, so each patched block has one wrong
    // field and is otherwise valid.
    auto patched = [&block](std::size_t offset, std::string bytes) {
        std::string copy = block;
        copy.replace(offset, bytes.size(), bytes);
        return copy;
    };
    // A bitmap info header as another capture system would have stored it.
    std::string bitmapHeader(40, '\0');
    // Size 40, width 320, height 240, one plane and 24 bits. Read as a format block the first two
    // numbers would mean 40 x 320, a believable size, so the size alone does not give it away.
    bitmapHeader.replace(0, 16, std::string("\x28\0\0\0\x40\x01\0\0\xF0\0\0\0\x01\0\x18\0", 16));
    const std::string refused[] = {
        "",
        block.substr(0, kVideoFormatBlockSize - 1),
        bitmapHeader,
        patched(8, "XWVF"),
        patched(12, std::string(4, '\0')),                       // version 0
        patched(0, std::string(4, '\0')),                        // width 0
        patched(4, std::string("\x01\x40\x00\x00", 4)),          // height 16385
    };
    for (const std::string& bad : refused) {
        // Starts from known values to show that a refused block leaves the caller's format as it
        // was.
        VideoFormat untouched = format;
        EXPECT_FALSE(DecodeVideoFormat(bad, untouched)) << bad.size();
        EXPECT_EQ(untouched, format);
    }
}

// A device's own settings ride behind the format under its mark; whatever a block cannot
// vouch for is not handed out.
TEST(VideoFormatBlock, CarriesADevicesOwnSettingsUnderItsMark)
{
    constexpr std::uint32_t kMark = MakeFourcc('T', 'E', 'S', 'T');
    const VideoFormat format{640, 480, MakeFourcc('B', 'G', 'R', '4')};
    const std::string block = AppendDeviceSettings(EncodeVideoFormat(format), kMark, "abcdefgh");
    VideoFormat decoded;
    ASSERT_TRUE(DecodeVideoFormat(block, decoded));
    EXPECT_EQ(decoded, format);
    EXPECT_EQ(DeviceSettings(block, kMark).value_or("none"), "abcdefgh");

    // Another mark, a block without settings and a cut-off block all give nothing, so a device
    // does not receive foreign settings or only part of its own.
    EXPECT_EQ(DeviceSettings(block, MakeFourcc('O', 'T', 'H', 'R')), std::nullopt);
    EXPECT_EQ(DeviceSettings(EncodeVideoFormat(format), kMark), std::nullopt);  // version 1
    EXPECT_EQ(DeviceSettings(block.substr(0, block.size() - 1), kMark), std::nullopt);
    EXPECT_EQ(DeviceSettings(block.substr(0, 26), kMark), std::nullopt);
}

// ---- V4L2 over the scripted device ----

struct SinkRecord {
    std::vector<std::pair<int, std::string>> errors;
    CaptureDevice::ErrorSink Sink()
    {
        return [this](int id, const std::string& text) { errors.emplace_back(id, text); };
    }
};

// The sink goes in before Open so that errors from opening are recorded too. EXPECT is used
// because ASSERT returns without a value, which a function with a result does not allow; callers
// check the pointer themselves.
std::unique_ptr<V4l2Device> OpenFake(const std::shared_ptr<FakeV4l2Io>& io, SinkRecord& sink)
{
    std::unique_ptr<V4l2Device> device = V4l2Device::Probe(io, "/dev/video0", 50);
    EXPECT_TRUE(device);
    if (!device)
        return nullptr;
    device->SetErrorSink(sink.Sink());
    EXPECT_TRUE(device->Open());
    return device;
}

// The expected value is computed from the sequence number as well as the position, so this also
// checks which frame was delivered. Rows are fetched one by one because QImage aligns scan lines
// to four bytes. A failed ASSERT leaves only this helper, not the calling test.
void ExpectFrame(const QImage& image, std::uint32_t sequence, std::uint32_t width,
                 std::uint32_t height)
{
    ASSERT_EQ(image.format(), QImage::Format_RGB888);
    ASSERT_EQ(image.size(), QSize(static_cast<int>(width), static_cast<int>(height)));
    for (std::uint32_t y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(row[x * 3 + static_cast<std::uint32_t>(c)],
                          FakeV4l2Io::Pixel(sequence, x, y, c))
                    << x << "," << y << " channel " << c;
    }
}

class V4l2DeviceIo : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(V4l2DeviceIo, DeliversFramesThenReportsUnplugOnce)
{
    auto io = std::make_shared<FakeV4l2Io>();
    io->nodes["/dev/video0"].caps = V4L2_CAP_VIDEO_CAPTURE | GetParam();
    SinkRecord sink;
    std::unique_ptr<V4l2Device> device = OpenFake(io, sink);
    ASSERT_TRUE(device);
    VideoFormat format;
    ASSERT_TRUE(DecodeVideoFormat(device->FormatBlock(), format));
    EXPECT_EQ(format, (VideoFormat{4, 2, MakeFourcc('R', 'G', 'B', '3')}));

    QImage frame;
    ASSERT_TRUE(device->GrabFrame(frame));
    ExpectFrame(frame, 0, 4, 2);

    // A frame is ready, so the failure comes from the unplugging and not from a time-out.
    io->framesReady = 1;
    io->unplugged = true;
    QImage untouched = frame;
    EXPECT_FALSE(device->GrabFrame(untouched));
    EXPECT_EQ(untouched, frame);
    // Removal closes the device. The next grab then fails without a second report, which the
    // single error below proves.
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(device->GrabFrame(untouched));
    EXPECT_EQ(sink.errors,
              (std::vector<std::pair<int, std::string>>{{kCaptureErrorRemoved, "Capture device removed"}}));
}

INSTANTIATE_TEST_SUITE_P(ReadAndStreaming, V4l2DeviceIo,
                         ::testing::Values(V4L2_CAP_READWRITE, V4L2_CAP_STREAMING,
                                           V4L2_CAP_READWRITE | V4L2_CAP_STREAMING));

TEST(V4l2Device, SilentDeviceTimesOutAndSaysSoOncePerStall)
{
    for (const std::uint32_t mode : {V4L2_CAP_READWRITE, V4L2_CAP_STREAMING}) {
        auto io = std::make_shared<FakeV4l2Io>();
        io->nodes["/dev/video0"].caps = V4L2_CAP_VIDEO_CAPTURE | mode;
        // With no frame ready, the first two grabs fall into the same stall, which is reported
        // once.
        io->framesReady = 0;
        SinkRecord sink;
        std::unique_ptr<V4l2Device> device = OpenFake(io, sink);
        ASSERT_TRUE(device);
        QImage frame;
        EXPECT_FALSE(device->GrabFrame(frame));
        EXPECT_FALSE(device->GrabFrame(frame));
        EXPECT_TRUE(frame.isNull());
        ASSERT_EQ(sink.errors.size(), 1u) << mode;
        EXPECT_EQ(sink.errors[0].first, kCaptureErrorTimeout);

        // It recovers, and a later stall is reported again.
        io->framesReady = 1;
        // The one frame ends the stall and is used up here, so the next grab starts a new stall
        // and brings the second error. Unlike removal, a time-out leaves the device open.
        EXPECT_TRUE(device->GrabFrame(frame));
        EXPECT_TRUE(device->IsOpen());
        EXPECT_FALSE(device->GrabFrame(frame));
        EXPECT_EQ(sink.errors.size(), 2u);
    }
}

TEST(V4l2Device, StreamingSkipsStaleQueuedFrames)
{
    auto io = std::make_shared<FakeV4l2Io>();
    // Both waiting frames are stale and a fresh one comes with a poll, so the grab has to pass
    // over sequence 0 and 1 and return 2.
    io->framesReady = 2;
    io->staleFrames = 2;
    io->freshOnPoll = true;
    SinkRecord sink;
    std::unique_ptr<V4l2Device> device = OpenFake(io, sink);
    ASSERT_TRUE(device);
    QImage frame;
    ASSERT_TRUE(device->GrabFrame(frame));
    ExpectFrame(frame, 2, 4, 2);  // frames 0 and 1 were a second old
    EXPECT_TRUE(sink.errors.empty());
}

TEST(V4l2Device, ListsControlsAndFormatsAndAppliesSizes)
{
    auto io = std::make_shared<FakeV4l2Io>();
    SinkRecord sink;
    std::unique_ptr<V4l2Device> device = OpenFake(io, sink);
    ASSERT_TRUE(device);

    const std::vector<DeviceControl> controls = device->Controls();
    ASSERT_EQ(controls.size(), 2u);  // the disabled one is left out
    EXPECT_EQ(controls[0].name, "Brightness");
    EXPECT_EQ(controls[0].kind, ControlKind::Integer);
    EXPECT_EQ(controls[0].maximum, 255);
    EXPECT_EQ(controls[0].defaultValue, 128);
    EXPECT_EQ(controls[0].current, 40);
    EXPECT_EQ(controls[1].name, "Power Line Frequency");
    EXPECT_EQ(controls[1].kind, ControlKind::Menu);
    ASSERT_EQ(controls[1].items.size(), 2u);
    // An item keeps its own value, which need not be its position: the item at position 1 has
    // value 2.
    EXPECT_EQ(controls[1].items[1].value, 2);
    EXPECT_EQ(controls[1].items[1].name, "60 Hz");
    EXPECT_TRUE(device->SetControl(FakeV4l2Io::kBrightness, 200));
    EXPECT_EQ(io->brightness, 200);
    // 999 is above the maximum of 255. The refusal is not taken for a lost device, so the device
    // stays open.
    EXPECT_FALSE(device->SetControl(FakeV4l2Io::kBrightness, 999));
    EXPECT_TRUE(device->IsOpen());

    const std::vector<DeviceFormat> formats = device->Formats();
    ASSERT_EQ(formats.size(), 2u);  // libv4l2's converted format is left out
    EXPECT_EQ(formats[1], (DeviceFormat{8, 4, V4L2_PIX_FMT_YUYV, "YUYV 4:2:2"}));

    QImage frame;
    io->framesReady = 1;
    // The fake starts at 4 x 2, so an 8 x 4 frame shows that the new size took effect.
    ASSERT_TRUE(device->SetFormat(formats[1]));
    ASSERT_TRUE(device->GrabFrame(frame));
    EXPECT_EQ(frame.size(), QSize(8, 4));
    // A size the driver would only approximate is refused; the device keeps its own.
    EXPECT_FALSE(device->SetFormatBlock(EncodeVideoFormat({640, 480, 0})));
    io->framesReady = 1;
    ASSERT_TRUE(device->GrabFrame(frame));
    EXPECT_EQ(frame.size(), QSize(8, 4));

    // The block stored at disconnect brings the same size back on the next connect.
    const std::string stored = device->FormatBlock();
    // The block has to be fetched before Close, because a closed V4L2 device returns an empty one.
    device->Close();
    EXPECT_TRUE(device->FormatBlock().empty());
    // The fake goes back to 4 x 2, so the 8 x 4 found at the end can only come from the stored
    // block. The block is given before Open and is in force once the device has opened.
    io->width = 4;
    io->height = 2;
    std::unique_ptr<V4l2Device> again = V4l2Device::Probe(io, "/dev/video0", 50);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->SetFormatBlock(stored));
    ASSERT_TRUE(again->Open());
    EXPECT_EQ(again->FormatBlock(), stored);
}

// ---- Test Pattern ----

TEST(TestPatternDevice, OffersThreeSizesAndRefusesOthers)
{
    TestPatternDevice device;
    QImage frame;
    EXPECT_FALSE(device.GrabFrame(frame));
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.GrabFrame(frame));
    EXPECT_EQ(frame.size(), QSize(640, 480));
    EXPECT_EQ(frame.format(), QImage::Format_RGB32);

    const std::vector<DeviceFormat> formats = device.Formats();
    ASSERT_EQ(formats.size(), 3u);
    for (const DeviceFormat& format : formats) {
        ASSERT_TRUE(device.SetFormat(format));
        ASSERT_TRUE(device.GrabFrame(frame));
        EXPECT_EQ(frame.size(), QSize(static_cast<int>(format.width),
                                      static_cast<int>(format.height)));
        VideoFormat block;
        ASSERT_TRUE(DecodeVideoFormat(device.FormatBlock(), block));
        EXPECT_EQ(block, (VideoFormat{format.width, format.height, TestPatternDevice::kFourcc}));
    }
    // Foreign blocks and sizes it does not offer leave the last size in force.
    EXPECT_FALSE(device.SetFormatBlock(EncodeVideoFormat({800, 600, 0})));
    EXPECT_FALSE(device.SetFormatBlock("not a block"));
    // The same code 0 was refused with 800 x 600 and is accepted here, so it is the size that
    // decides.
    EXPECT_TRUE(device.SetFormatBlock(EncodeVideoFormat({320, 240, 0})));
    ASSERT_TRUE(device.GrabFrame(frame));
    EXPECT_EQ(frame.size(), QSize(320, 240));
}

TEST(TestPatternDevice, MovesUnlessFrozen)
{
    TestPatternDevice device;
    ASSERT_TRUE(device.Open());
    QImage first, second;
    ASSERT_TRUE(device.GrabFrame(first));
    ASSERT_TRUE(device.GrabFrame(second));
    EXPECT_NE(first, second);

    const std::vector<DeviceControl> controls = device.Controls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].name, "Freeze motion");
    EXPECT_EQ(controls[0].kind, ControlKind::Boolean);
    EXPECT_EQ(controls[1].name, "Pattern");
    EXPECT_EQ(controls[1].items.size(), 3u);

    // Freezing also prepares the comparison of patterns: with motion stopped, two pictures differ
    // only because of the pattern.
    ASSERT_TRUE(device.SetControl(TestPatternDevice::kFreezeControl, 1));
    ASSERT_TRUE(device.GrabFrame(first));
    ASSERT_TRUE(device.GrabFrame(second));
    EXPECT_EQ(first, second);

    // Every pattern is a picture of its own.
    std::vector<QImage> patterns;
    for (const MenuItem& item : controls[1].items) {
        ASSERT_TRUE(device.SetControl(TestPatternDevice::kPatternControl, item.value));
        patterns.emplace_back();
        ASSERT_TRUE(device.GrabFrame(patterns.back()));
    }
    EXPECT_NE(patterns[0], patterns[1]);
    EXPECT_NE(patterns[1], patterns[2]);
    EXPECT_FALSE(device.SetControl(TestPatternDevice::kPatternControl, 3));
    EXPECT_FALSE(device.SetControl(99, 0));
}

// The pattern and the freeze switch travel in the format block, so the profile keeps them;
// values out of range in a block are refused as the controls refuse them.
TEST(TestPatternDevice, ItsFormatBlockKeepsPatternAndFreeze)
{
    // Values come in the order of Controls(): freeze first, then pattern.
    const auto current = [](const TestPatternDevice& device) {
        std::vector<std::int32_t> values;
        for (const DeviceControl& control : device.Controls())
            values.push_back(control.current);
        return values;
    };
    TestPatternDevice first;
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(first.SetFormat(first.Formats()[2]));
    ASSERT_TRUE(first.SetControl(TestPatternDevice::kFreezeControl, 1));
    ASSERT_TRUE(
        first.SetControl(TestPatternDevice::kPatternControl, TestPatternDevice::kCheckerboard));
    const std::string stored = first.FormatBlock();

    TestPatternDevice next;
    // The block is accepted by a device that is not open yet, and opening it keeps the size,
    // pattern and freeze state.
    EXPECT_TRUE(next.SetFormatBlock(stored));
    ASSERT_TRUE(next.Open());
    EXPECT_EQ(current(next), (std::vector<std::int32_t>{1, TestPatternDevice::kCheckerboard}));
    EXPECT_EQ(next.FormatBlock(), stored);

    std::string settings;
    // The settings hold the pattern first and freeze second, the reverse of the control order.
    PutBlockNumber(settings, 7);  // no such pattern
    PutBlockNumber(settings, 1);
    const std::string block =
        AppendDeviceSettings(EncodeVideoFormat({320, 240, 0}), TestPatternDevice::kSettingsMark, settings);
    TestPatternDevice odd;
    // Each setting is judged by itself: pattern 7 is dropped and the colour bars stay, while the
    // freeze value 1 is taken and the block still counts as accepted.
    EXPECT_TRUE(odd.SetFormatBlock(block));
    EXPECT_EQ(current(odd), (std::vector<std::int32_t>{1, TestPatternDevice::kColourBars}));
}

}  // namespace
}  // namespace stillwave

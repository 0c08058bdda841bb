#include "config/Settings.h"

#include <array>
#include <cassert>

#include "platform/AsciiCase.h"

namespace stillwave {
namespace {

constexpr FirstRunValue kNoFirstRun{};
constexpr FirstRunValue FirstRunNumber(std::uint32_t value) { return {true, value, nullptr}; }
constexpr FirstRunValue FirstRunText(const char* text) { return {true, 0, text}; }

constexpr SettingDef Num(SettingId id, const char* key, std::uint32_t defaultNumber = 0,
                         ZeroReading zero = ZeroReading::AsStored,
                         FirstRunValue firstRun = kNoFirstRun)
{
    return {id, key, ValueKind::Number, defaultNumber, nullptr, zero, firstRun};
}

constexpr SettingDef Str(SettingId id, const char* key, FirstRunValue firstRun = kNoFirstRun)
{
    return {id, key, ValueKind::String, 0, "", ZeroReading::AsStored, firstRun};
}

constexpr SettingDef Block(SettingId id, const char* key)
{
    return {id, key, ValueKind::Binary, 0, nullptr, ZeroReading::AsStored, kNoFirstRun};
}

using Id = SettingId;
constexpr ZeroReading kZeroIsDefault = ZeroReading::AsDefault;
constexpr ZeroReading kAsStored = ZeroReading::AsStored;

// The catalogue: one row per key of group "Settings", in SettingId order. Texts default to the
// empty text, Numbers to 0, unless the row says otherwise.
constexpr std::array<SettingDef, kSettingCount> kCatalogue = {{
    Num(Id::RunTimes, "RunTimes"),  // 0 = first start
    Num(Id::Publishing, "Publishing"),
    Num(Id::Interval, "Interval", 30, kZeroIsDefault, FirstRunNumber(30)),  // seconds
    Num(Id::PublishCamera, "PublishCamera", 0, kAsStored, FirstRunNumber(1)),
    Str(Id::ImageFileName, "ImageFileName", FirstRunText("webcam.jpg")),
    Num(Id::PublishScreenShot, "PublishScreenShot", 0, kAsStored, FirstRunNumber(0)),
    Str(Id::ScreenShotFileName, "ScreenShotFileName", FirstRunText("sshot.jpg")),
    Str(Id::RootDirectory, "RootDirectory", FirstRunText("webcam")),
    Str(Id::HtmlRootDirectory, "HtmlRootDirectory", FirstRunText("webcam")),
    Str(Id::Domain, "Domain"),
    Str(Id::UserName, "UserName"),  // missing: the FTP credentials are left unchanged
    Str(Id::Password, "Password"),
    Num(Id::NonPassiveFtp, "NonPassiveFtp"),
    Num(Id::JpegQuality, "JpegQuality", 52, kZeroIsDefault),
    Num(Id::EnableUploadSound, "EnableUploadSound"),
    Str(Id::UploadSound, "UploadSound"),  // empty: the built-in sound
    Num(Id::EnableMotionSound, "EnableMotionSound"),
    Str(Id::MotionSound, "MotionSound"),  // empty: the built-in sound
    Num(Id::OnCloseAction, "OnCloseAction"),  // 0 ask, 1 minimize to tray, other values exit
    Num(Id::NoMinimizeToTray, "NoMinimizeToTray"),
    // Its readers differ on a stored 0 (the General page shows 30, the frame grabber paces
    // one frame per 250 ms), so 0 is read as stored here.
    Num(Id::PreviewFrameRate, "PreviewFrameRate", 30),
    Num(Id::Preview, "Preview"),
    Num(Id::DriverActive, "DriverActive"),
    Num(Id::DriverIndex, "DriverIndex"),
    Block(Id::VideoFormat, "VideoFormat"),
    Block(Id::PreImgFx, "PreImgFx"),
    Num(Id::FxUpdateAlways, "FxUpdateAlways"),
    Num(Id::MotionEnabled, "MotionEnabled"),
    Num(Id::SenseMotion, "SenseMotion", 500, kAsStored, FirstRunNumber(300)),
    Num(Id::SenseBright, "SenseBright", 500, kAsStored, FirstRunNumber(1000)),
    Num(Id::MotionUploadEnabled, "MotionUploadEnabled"),
    Num(Id::MotionEmailEnabled, "MotionEmailEnabled"),
    Num(Id::CKEnabled, "CKEnabled"),
    Num(Id::CKBackgroundEnabled, "CKBackgroundEnabled"),
    Str(Id::CKBackgroundImage, "CKBackgroundImage"),
    Num(Id::CKKeyColor, "CKKeyColor"),  // 0x00BBGGRR
    Num(Id::CKPositive, "CKPositive"),
    Num(Id::CKNegative, "CKNegative"),
    Num(Id::SShotWidth, "SShotWidth", 320, kAsStored, FirstRunNumber(320)),
    Num(Id::SShotHeight, "SShotHeight", 240, kAsStored, FirstRunNumber(240)),
    Num(Id::SShotToDisk, "SShotToDisk"),
    Str(Id::SShotDiskFile, "SShotDiskFile"),
    Num(Id::FixedDrawingOrder, "FixedDrawingOrder"),
    Str(Id::OverlayPath, "OverlayPath"),  // empty: the program folder's "Overlays"
    Num(Id::ModemEnable, "ModemEnable"),
    Str(Id::ModemDevice, "ModemDevice"),
    Str(Id::ModemUsername, "ModemUsername"),
    Str(Id::ModemPassword, "ModemPassword"),
    Num(Id::ModemHideConnectionDialog, "ModemHideConnectionDialog"),
    Num(Id::EmailSend, "EmailSend"),
    Num(Id::EmailDelay, "EmailDelay"),  // read through the two EmailDelay readers
    Str(Id::EmailServer, "EmailServer"),
    Num(Id::EmailLogin, "EmailLogin"),
    Str(Id::EmailUsername, "EmailUsername"),
    Str(Id::EmailPassword, "EmailPassword"),
    Num(Id::EmailAuthDetect, "EmailAuthDetect"),
    Num(Id::EmailAuthType, "EmailAuthType", 4),  // 1 PLAIN, 2 LOGIN, 4 CRAM-MD5
    Str(Id::EmailFrom, "EmailFrom"),
    Str(Id::EmailTo, "EmailTo"),
    Str(Id::EmailSubject, "EmailSubject", FirstRunText("Orvello Stillwave")),
    Str(Id::EmailFilename, "EmailFilename", FirstRunText("webcam.jpg")),
    Str(Id::EmailBody, "EmailBody", FirstRunText("Motion Detected!")),
    Str(Id::HTMLScheme, "HTMLScheme"),
    Str(Id::HTMLBckGrndImage, "HTMLBckGrndImage"),
    Num(Id::HTMLEnableBckGrndImage, "HTMLEnableBckGrndImage"),
}};

constexpr bool RowIsSound(const SettingDef& def, std::size_t index)
{
    if (def.id != static_cast<SettingId>(index) || def.key == nullptr || *def.key == '\0')
        return false;
    const FirstRunValue& first = def.firstRun;
    switch (def.kind) {
    case ValueKind::Number:
        return def.defaultText == nullptr && first.text == nullptr;
    case ValueKind::String:
        return def.defaultText != nullptr && def.zero == ZeroReading::AsStored &&
               (!first.present || first.text != nullptr);
    case ValueKind::Binary:
        return def.defaultText == nullptr && def.zero == ZeroReading::AsStored && !first.present;
    default:
        return false;
    }
}

constexpr bool CatalogueIsSound()
{
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        if (!RowIsSound(kCatalogue[i], i))
            return false;
        for (std::size_t j = i + 1; j < kCatalogue.size(); ++j)
            if (EqualsIgnoringAsciiCase(kCatalogue[i].key, kCatalogue[j].key))
                return false;
    }
    return true;
}

// Rows in enum order, one kind-consistent row per id, no key twice in any letter case.
static_assert(CatalogueIsSound(), "the settings catalogue does not match SettingId");

// The least spacing of motion e-mails when "EmailDelay" is missing or 0.
constexpr std::uint32_t kDefaultMotionEmailSpacingSeconds = 3600;

}  // namespace

const SettingDef& SettingsReader::Definition(SettingId id)
{
    const auto index = static_cast<std::size_t>(id);
    assert(index < kCatalogue.size());
    return kCatalogue[index];
}

bool SettingsReader::Has(SettingId id) const
{
    // GetNumber succeeds for every stored entry, whatever its kind, in one locked call.
    std::uint32_t ignored = 0;
    return tree_.GetNumber(kSettingsGroup, Key(id), ignored);
}

std::uint32_t SettingsReader::Number(SettingId id) const
{
    const SettingDef& def = Definition(id);
    assert(def.kind == ValueKind::Number);
    std::uint32_t value = 0;
    if (!tree_.GetNumber(kSettingsGroup, def.key, value))
        return def.defaultNumber;
    if (value == 0 && def.zero == ZeroReading::AsDefault)
        return def.defaultNumber;
    return value;
}

std::string SettingsReader::Text(SettingId id) const
{
    const SettingDef& def = Definition(id);
    assert(def.kind == ValueKind::String);
    std::string value;
    if (!tree_.GetString(kSettingsGroup, def.key, value))
        return def.defaultText != nullptr ? def.defaultText : std::string();
    return value;
}

std::optional<std::string> SettingsReader::Binary(SettingId id) const
{
    const SettingDef& def = Definition(id);
    assert(def.kind == ValueKind::Binary);
    std::string block;
    if (!tree_.GetBinary(kSettingsGroup, def.key, block))
        return std::nullopt;
    return block;
}

std::uint32_t SettingsReader::EmailIntervalSeconds() const
{
    return Number(SettingId::EmailDelay);
}

std::uint32_t SettingsReader::MotionEmailSpacingSeconds() const
{
    const std::uint32_t seconds = Number(SettingId::EmailDelay);
    return seconds != 0 ? seconds : kDefaultMotionEmailSpacingSeconds;
}

bool Settings::SetNumber(SettingId id, std::uint32_t value)
{
    const SettingDef& def = Definition(id);
    if (def.kind != ValueKind::Number)
        return false;
    return mutableTree_.SetNumber(kSettingsGroup, def.key, value);
}

bool Settings::SetText(SettingId id, std::string_view text)
{
    const SettingDef& def = Definition(id);
    if (def.kind != ValueKind::String)
        return false;
    return mutableTree_.SetString(kSettingsGroup, def.key, text);
}

bool Settings::SetBinary(SettingId id, std::string_view bytes)
{
    const SettingDef& def = Definition(id);
    if (def.kind != ValueKind::Binary || bytes.size() > UINT32_MAX)
        return false;
    return mutableTree_.SetBinary(kSettingsGroup, def.key, bytes.data(),
                                  static_cast<std::uint32_t>(bytes.size()));
}

bool Settings::StoreFirstRunDefaults()
{
    bool stored = true;
    for (const SettingDef& def : kCatalogue) {
        if (!def.firstRun.present)
            continue;
        if (def.kind == ValueKind::Number)
            stored = SetNumber(def.id, def.firstRun.number) && stored;
        else
            stored = SetText(def.id, def.firstRun.text) && stored;
    }
    return stored;
}

}  // namespace stillwave

#include "config/Settings.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "platform/AsciiCase.h"

namespace stillwave {
namespace {

constexpr FirstRunValue kNoFirstRun{};
constexpr FirstRunValue FirstRunNumber(std::uint32_t value) { return {true, value, nullptr}; }
constexpr FirstRunValue FirstRunText(const char* text) { return {true, 0, text}; }
constexpr NumberBounds kAnyNumber{};

constexpr SettingDef Num(SettingId id, const char* key, std::uint32_t defaultNumber = 0,
                         ZeroReading zero = ZeroReading::AsStored,
                         FirstRunValue firstRun = kNoFirstRun, NumberBounds bounds = kAnyNumber)
{
    return {id, key, ValueKind::Number, defaultNumber, nullptr, zero, SwitchReading::NotASwitch,
            bounds, firstRun};
}

// A Number that switches something on: off when missing, 0 read as stored.
constexpr SettingDef Flag(SettingId id, const char* key, SwitchReading reading,
                          FirstRunValue firstRun = kNoFirstRun)
{
    return {id, key, ValueKind::Number, 0, nullptr, ZeroReading::AsStored, reading, kAnyNumber,
            firstRun};
}

constexpr SettingDef Str(SettingId id, const char* key, FirstRunValue firstRun = kNoFirstRun)
{
    return {id, key, ValueKind::String, 0, "", ZeroReading::AsStored, SwitchReading::NotASwitch,
            kAnyNumber, firstRun};
}

constexpr SettingDef StrWithDefault(SettingId id, const char* key, const char* defaultText)
{
    SettingDef def = Str(id, key);
    def.defaultText = defaultText;
    return def;
}

// A text that holds a password.
constexpr SettingDef Secret(SettingId id, const char* key)
{
    SettingDef def = Str(id, key);
    def.secret = true;
    return def;
}

constexpr SettingDef Block(SettingId id, const char* key)
{
    return {id, key, ValueKind::Binary, 0, nullptr, ZeroReading::AsStored,
            SwitchReading::NotASwitch, kAnyNumber, kNoFirstRun};
}

using Id = SettingId;
constexpr ZeroReading kZeroIsDefault = ZeroReading::AsDefault;
constexpr ZeroReading kAsStored = ZeroReading::AsStored;
constexpr SwitchReading kOnWhenOne = SwitchReading::OnWhenOne;
constexpr SwitchReading kOnWhenNonZero = SwitchReading::OnWhenNonZero;

// The catalogue: one row per key of group "Settings", in SettingId order. Texts default to the
// empty text, Numbers to 0, unless the row says otherwise. A Flag row gives the reading its
// readers have always used: on for 1 only, or for any value but 0.
constexpr std::array<SettingDef, kSettingCount> kCatalogue = {{
    Num(Id::RunTimes, "RunTimes"),  // 0 = first start
    Flag(Id::Publishing, "Publishing", kOnWhenNonZero),
    Num(Id::Interval, "Interval", 30, kZeroIsDefault, FirstRunNumber(30)),  // seconds
    Flag(Id::PublishCamera, "PublishCamera", kOnWhenNonZero, FirstRunNumber(1)),
    Str(Id::ImageFileName, "ImageFileName", FirstRunText("webcam.jpg")),
    Flag(Id::PublishScreenShot, "PublishScreenShot", kOnWhenNonZero, FirstRunNumber(0)),
    Str(Id::ScreenShotFileName, "ScreenShotFileName", FirstRunText("sshot.jpg")),
    Str(Id::RootDirectory, "RootDirectory", FirstRunText("webcam")),
    Str(Id::HtmlRootDirectory, "HtmlRootDirectory", FirstRunText("webcam")),
    Str(Id::Domain, "Domain"),
    Str(Id::UserName, "UserName"),  // missing: the FTP credentials are left unchanged
    Secret(Id::Password, "Password"),
    Flag(Id::NonPassiveFtp, "NonPassiveFtp", kOnWhenNonZero),  // on: active FTP
    // The JPEG encoder's quality, 1..100. Older profiles may hold up to 255 (the encoder always
    // took more than 100 as 100), so a larger value is read as the best quality.
    Num(Id::JpegQuality, "JpegQuality", 52, kZeroIsDefault, kNoFirstRun, {1, 100}),
    Flag(Id::EnableUploadSound, "EnableUploadSound", kOnWhenNonZero),
    Str(Id::UploadSound, "UploadSound"),  // empty: the built-in sound
    Flag(Id::EnableMotionSound, "EnableMotionSound", kOnWhenOne),
    Str(Id::MotionSound, "MotionSound"),  // empty: the built-in sound
    Num(Id::OnCloseAction, "OnCloseAction"),  // 0 ask, 1 minimize to tray, other values exit
    // Minimizing reads it; the General page ticks "Minimize to system tray" only for 0.
    Flag(Id::NoMinimizeToTray, "NoMinimizeToTray", kOnWhenOne),
    // Its readers differ on a stored 0 (the General page shows 30, the frame grabber paces
    // one frame per 250 ms), so 0 is read as stored here.
    Num(Id::PreviewFrameRate, "PreviewFrameRate", 30),
    Flag(Id::Preview, "Preview", kOnWhenOne),  // also PreviewRecomposesEveryFrame
    Flag(Id::DriverActive, "DriverActive", kOnWhenOne),
    Num(Id::DriverIndex, "DriverIndex"),
    Block(Id::VideoFormat, "VideoFormat"),
    Block(Id::PreImgFx, "PreImgFx"),
    Flag(Id::FxUpdateAlways, "FxUpdateAlways", kOnWhenOne),
    Flag(Id::MotionEnabled, "MotionEnabled", kOnWhenOne),  // also MotionDetectionKeepsGrabbing
    Num(Id::SenseMotion, "SenseMotion", 500, kAsStored, FirstRunNumber(300)),
    Num(Id::SenseBright, "SenseBright", 500, kAsStored, FirstRunNumber(1000)),
    Flag(Id::MotionUploadEnabled, "MotionUploadEnabled", kOnWhenOne),
    Flag(Id::MotionEmailEnabled, "MotionEmailEnabled", kOnWhenOne),
    Flag(Id::CKEnabled, "CKEnabled", kOnWhenOne),
    Flag(Id::CKBackgroundEnabled, "CKBackgroundEnabled", kOnWhenOne),
    Str(Id::CKBackgroundImage, "CKBackgroundImage"),
    Num(Id::CKKeyColor, "CKKeyColor"),  // 0x00BBGGRR
    // 0..255, yet not bounded here: keying takes more as 255, while the editor's box shows the
    // stored number.
    Num(Id::CKPositive, "CKPositive"),
    Num(Id::CKNegative, "CKNegative"),
    Num(Id::SShotWidth, "SShotWidth", 320, kAsStored, FirstRunNumber(320)),
    Num(Id::SShotHeight, "SShotHeight", 240, kAsStored, FirstRunNumber(240)),
    Flag(Id::SShotToDisk, "SShotToDisk", kOnWhenOne),
    Str(Id::SShotDiskFile, "SShotDiskFile"),
    Flag(Id::FixedDrawingOrder, "FixedDrawingOrder", kOnWhenOne),
    Str(Id::OverlayPath, "OverlayPath"),  // empty: the program folder's "Overlays"
    Flag(Id::ModemEnable, "ModemEnable", kOnWhenOne),
    Str(Id::ModemDevice, "ModemDevice"),
    Str(Id::ModemUsername, "ModemUsername"),
    Secret(Id::ModemPassword, "ModemPassword"),
    Flag(Id::ModemHideConnectionDialog, "ModemHideConnectionDialog", kOnWhenNonZero),
    Flag(Id::EmailSend, "EmailSend", kOnWhenNonZero),
    Num(Id::EmailDelay, "EmailDelay"),  // read through the two EmailDelay readers
    Str(Id::EmailServer, "EmailServer"),
    Flag(Id::EmailLogin, "EmailLogin", kOnWhenOne),
    Str(Id::EmailUsername, "EmailUsername"),
    Secret(Id::EmailPassword, "EmailPassword"),
    Flag(Id::EmailAuthDetect, "EmailAuthDetect", kOnWhenOne),
    Num(Id::EmailAuthType, "EmailAuthType", 4),  // 1 PLAIN, 2 LOGIN, 4 CRAM-MD5
    Str(Id::EmailFrom, "EmailFrom"),
    Str(Id::EmailTo, "EmailTo"),
    Str(Id::EmailSubject, "EmailSubject", FirstRunText("Orvello Stillwave")),
    Str(Id::EmailFilename, "EmailFilename", FirstRunText("webcam.jpg")),
    Str(Id::EmailBody, "EmailBody", FirstRunText("Motion Detected!")),
    Str(Id::HTMLScheme, "HTMLScheme"),
    Str(Id::HTMLBckGrndImage, "HTMLBckGrndImage"),
    Flag(Id::HTMLEnableBckGrndImage, "HTMLEnableBckGrndImage", kOnWhenNonZero),
    // 0 plain, 1 TLS when the server offers it, 2 TLS required. Profiles from before TLS have
    // no key and read 1.
    Num(Id::FtpSecurity, "FtpSecurity", 1, kAsStored, kNoFirstRun, {0, 2}),
    // 0 plain, 1 STARTTLS when offered, 2 STARTTLS required, 3 implicit TLS.
    Num(Id::EmailSecurity, "EmailSecurity", 1, kAsStored, kNoFirstRun, {0, 3}),
    Str(Id::TlsTrustedCertificates, "TlsTrustedCertificates"),  // a PEM file; empty: none
    // Where a browser sees the site ("https://cam.example.org"); empty: built from "Domain".
    Str(Id::WebSiteUrl, "WebSiteUrl"),
    // Bounds of each destination's upload queue; past any of them the oldest pictures go. A
    // stored 0 would drop every picture, so it reads as the default.
    Num(Id::QueueMaxFiles, "QueueMaxFiles", 2000, kZeroIsDefault, kNoFirstRun, {1, 1000000}),
    Num(Id::QueueMaxMB, "QueueMaxMB", 256, kZeroIsDefault, kNoFirstRun, {1, 1048576}),
    Num(Id::QueueMaxAgeHours, "QueueMaxAgeHours", 24, kZeroIsDefault, kNoFirstRun, {1, 8760}),
    // The live view server: off until switched on, and then on this machine alone unless another
    // address is chosen (which needs an access token of group "Live Tokens").
    Flag(Id::LiveServer, "LiveServer", kOnWhenOne),
    StrWithDefault(Id::LiveAddress, "LiveAddress", "127.0.0.1"),
    Num(Id::LivePort, "LivePort", 8088, kZeroIsDefault, kNoFirstRun, {1, 65535}),
    Num(Id::LiveMaxFps, "LiveMaxFps", 10, kZeroIsDefault, kNoFirstRun, {1, 60}),
    Num(Id::LiveMaxViewers, "LiveMaxViewers", 20, kZeroIsDefault, kNoFirstRun, {1, 1000}),
    Str(Id::LiveCertificate, "LiveCertificate"),  // PEM; with "LiveKey" set: HTTPS
    Str(Id::LiveKey, "LiveKey"),
    // Home automation: one MQTT broker ("host:port"; 1883, or 8883 with TLS) and a webhook.
    Flag(Id::MqttEnabled, "MqttEnabled", kOnWhenOne),
    Str(Id::MqttBroker, "MqttBroker"),
    Str(Id::MqttUserName, "MqttUserName"),
    Secret(Id::MqttPassword, "MqttPassword"),
    Num(Id::MqttSecurity, "MqttSecurity", 0, kAsStored, kNoFirstRun, {0, 1}),  // 0 plain, 1 TLS
    Str(Id::MqttClientId, "MqttClientId"),    // empty: made from the base topic
    Str(Id::MqttBaseTopic, "MqttBaseTopic"),  // empty: "stillwave/<camera name>"
    Flag(Id::MqttCommands, "MqttCommands", kOnWhenOne),
    // On unless switched off, so it is a bounded number rather than a switch.
    Num(Id::MqttDiscovery, "MqttDiscovery", 1, kAsStored, kNoFirstRun, {0, 1}),
    StrWithDefault(Id::MqttDiscoveryPrefix, "MqttDiscoveryPrefix", "homeassistant"),
    Num(Id::MqttMotionOffSeconds, "MqttMotionOffSeconds", 30, kZeroIsDefault, kNoFirstRun,
        {1, 86400}),
    Str(Id::WebhookUrl, "WebhookUrl"),
    Flag(Id::WebhookOnMotion, "WebhookOnMotion", kOnWhenOne),
    Flag(Id::WebhookOnUpload, "WebhookOnUpload", kOnWhenOne),
    Flag(Id::WebhookPicture, "WebhookPicture", kOnWhenOne),
    // A camera that gives no picture for this long is lost and tried again. A stored 0 would
    // lose it between any two pictures, so it reads as the default.
    Num(Id::CameraLostSeconds, "CameraLostSeconds", 10, kZeroIsDefault, kNoFirstRun, {1, 3600}),
    // While the camera is lost: 0 pauses publishing, 1 publishes the last picture, marked.
    Flag(Id::PublishWhileLost, "PublishWhileLost", kOnWhenOne),
    // Pictures after a connect that motion detection only learns from (exposure settling).
    Num(Id::SettleFrames, "SettleFrames", 10, kAsStored, kNoFirstRun, {0, 1000}),
    // The local picture archive and its timelapse videos. A bound of 0 is no bound.
    Flag(Id::ArchiveEnabled, "ArchiveEnabled", kOnWhenOne),
    Num(Id::ArchivePeriod, "ArchivePeriod", 60, kZeroIsDefault, kNoFirstRun, {1, 86400}),
    Str(Id::ArchiveFolder, "ArchiveFolder"),  // empty: "Archive" in the program folder
    StrWithDefault(Id::ArchiveName, "ArchiveName", "%Y/%m/%d/%H%M%S.jpg"),
    Num(Id::ArchiveMaxDays, "ArchiveMaxDays", 0, kAsStored, kNoFirstRun, {0, 36500}),
    Num(Id::ArchiveMaxMB, "ArchiveMaxMB", 0, kAsStored, kNoFirstRun, {0, 16777216}),
    Num(Id::ArchiveMinFreeMB, "ArchiveMinFreeMB", 0, kAsStored, kNoFirstRun, {0, 16777216}),
    Flag(Id::TimelapseDaily, "TimelapseDaily", kOnWhenOne),
    StrWithDefault(Id::TimelapseTime, "TimelapseTime", "00:30"),  // "HH:MM", for the day before
    Num(Id::TimelapseFps, "TimelapseFps", 30, kZeroIsDefault, kNoFirstRun, {1, 120}),
    // The video's size; 0: the pictures' own.
    Num(Id::TimelapseWidth, "TimelapseWidth", 0, kAsStored, kNoFirstRun, {0, 7680}),
    Num(Id::TimelapseHeight, "TimelapseHeight", 0, kAsStored, kNoFirstRun, {0, 4320}),
    StrWithDefault(Id::TimelapseName, "TimelapseName", "timelapse-%Y-%m-%d.mp4"),
}};

constexpr bool NumberRowIsSound(const SettingDef& def)
{
    const FirstRunValue& first = def.firstRun;
    const NumberBounds& bounds = def.bounds;
    if (def.defaultText != nullptr || first.text != nullptr || bounds.least > bounds.most ||
        def.defaultNumber < bounds.least || def.defaultNumber > bounds.most)
        return false;
    if (def.switchReading == SwitchReading::NotASwitch)
        return true;
    // A switch is off when missing, holds 0 or 1 from the first start, and is never bounded.
    return def.defaultNumber == 0 && def.zero == ZeroReading::AsStored &&
           bounds.least == kAnyNumber.least && bounds.most == kAnyNumber.most &&
           (!first.present || first.number <= 1);
}

constexpr bool RowIsSound(const SettingDef& def, std::size_t index)
{
    if (def.id != static_cast<SettingId>(index) || def.key == nullptr || *def.key == '\0')
        return false;
    if (def.secret && def.kind != ValueKind::String)
        return false;  // only a text can hold a password
    const FirstRunValue& first = def.firstRun;
    // Only a Number has a reading of its own.
    const bool readAsStored = def.zero == ZeroReading::AsStored &&
                              def.switchReading == SwitchReading::NotASwitch &&
                              def.bounds.least == kAnyNumber.least &&
                              def.bounds.most == kAnyNumber.most;
    switch (def.kind) {
    case ValueKind::Number:
        return NumberRowIsSound(def);
    case ValueKind::String:
        return def.defaultText != nullptr && readAsStored &&
               (!first.present || first.text != nullptr);
    case ValueKind::Binary:
        return def.defaultText == nullptr && readAsStored && !first.present;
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

// Rows in enum order, one kind-consistent row per id, readings only where they mean something,
// no key twice in any letter case.
static_assert(CatalogueIsSound(), "the settings catalogue does not match SettingId");

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view word)
{
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at)
        if (EqualsIgnoringAsciiCase(text.substr(at, word.size()), word))
            return true;
    return false;
}

// The least spacing of motion e-mails when "EmailDelay" is missing or 0.
constexpr std::uint32_t kDefaultMotionEmailSpacingSeconds = 3600;

}  // namespace

const SettingDef& SettingsReader::Definition(SettingId id)
{
    const auto index = static_cast<std::size_t>(id);
    assert(index < kCatalogue.size());
    return kCatalogue[index];
}

std::optional<SettingId> SettingsReader::Find(std::string_view key)
{
    for (const SettingDef& def : kCatalogue)
        if (EqualsIgnoringAsciiCase(def.key, key))
            return def.id;
    return std::nullopt;
}

std::optional<int> NumberedGroup(std::string_view group, std::string_view prefix)
{
    constexpr int kMost = 9999;
    if (group.size() <= prefix.size() ||
        !EqualsIgnoringAsciiCase(group.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::string_view digits = group.substr(prefix.size());
    if (digits.front() == '0')
        return std::nullopt;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9' || number > kMost / 10)
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number <= kMost ? std::optional<int>(number) : std::nullopt;
}

bool IsSecretSetting(std::string_view group, std::string_view key)
{
    if (EqualsIgnoringAsciiCase(group, kSettingsGroup)) {
        const std::optional<SettingId> id = SettingsReader::Find(key);
        return id && SettingsReader::Definition(*id).secret;
    }
    // Keyed by their labels; every value is a token.
    if (EqualsIgnoringAsciiCase(group, kLiveTokensGroup))
        return true;
    for (std::string_view word : {"password", "passphrase", "secret", "token"})
        if (ContainsIgnoringAsciiCase(key, word))
            return true;
    return false;
}

bool SettingsReader::Has(SettingId id) const
{
    // GetNumber succeeds for every stored entry, whatever its kind, in one locked call.
    std::uint32_t ignored = 0;
    return tree_.GetNumber(kSettingsGroup, Key(id), ignored);
}

std::uint32_t SettingsReader::NumberAsRead(SettingId id, std::uint32_t stored)
{
    const SettingDef& def = Definition(id);
    assert(def.kind == ValueKind::Number);
    if (stored == 0 && def.zero == ZeroReading::AsDefault)
        return def.defaultNumber;
    return std::clamp(stored, def.bounds.least, def.bounds.most);
}

std::uint32_t SettingsReader::Number(SettingId id) const
{
    const SettingDef& def = Definition(id);
    assert(def.kind == ValueKind::Number);
    std::uint32_t value = 0;
    if (!tree_.GetNumber(kSettingsGroup, def.key, value))
        return def.defaultNumber;
    return NumberAsRead(id, value);
}

std::optional<std::uint32_t> SettingsReader::StoredNumber(SettingId id) const
{
    assert(Definition(id).kind == ValueKind::Number);
    std::uint32_t value = 0;
    if (!tree_.GetNumber(kSettingsGroup, Key(id), value))
        return std::nullopt;
    return value;
}

bool SettingsReader::Switch(SettingId id) const
{
    const SettingDef& def = Definition(id);
    assert(def.switchReading != SwitchReading::NotASwitch);
    const std::uint32_t value = Number(id);
    return def.switchReading == SwitchReading::OnWhenOne ? value == 1 : value != 0;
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

bool SettingsReader::MotionDetectionKeepsGrabbing() const
{
    return Number(SettingId::MotionEnabled) != 0;
}

bool SettingsReader::PreviewRecomposesEveryFrame() const
{
    return Number(SettingId::Preview) != 0;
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

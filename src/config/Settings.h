#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/ConfigTree.h"

namespace stillwave {

// Groups of the main settings tree besides "Settings" itself.
inline constexpr char kSettingsGroup[] = "Settings";
inline constexpr char kPositionsGroup[] = "Positions";          // window placement
inline constexpr char kHtmlVariablesGroup[] = "HTML Variables";  // one entry per template variable
inline constexpr char kLiveTokensGroup[] = "Live Tokens";  // label = access token of the live view

// N of a group named "<prefix>N" ("Destination 2", "Camera 1"): in any letter case, N from 1 to
// 9999 without a leading zero; none for any other name.
std::optional<int> NumberedGroup(std::string_view group, std::string_view prefix);

// Every key of group "Settings", in the order of the catalogue in Settings.cpp. The stored key
// texts are fixed forever; the enum may grow, and its numbers are never stored.
enum class SettingId : std::uint16_t {
    RunTimes, Publishing, Interval, PublishCamera, ImageFileName, PublishScreenShot,
    ScreenShotFileName, RootDirectory, HtmlRootDirectory, Domain, UserName, Password,
    NonPassiveFtp, JpegQuality, EnableUploadSound, UploadSound, EnableMotionSound, MotionSound,
    OnCloseAction, NoMinimizeToTray, PreviewFrameRate, Preview, DriverActive, DriverIndex,
    VideoFormat, PreImgFx, FxUpdateAlways, MotionEnabled, SenseMotion, SenseBright,
    MotionUploadEnabled, MotionEmailEnabled, CKEnabled, CKBackgroundEnabled, CKBackgroundImage,
    CKKeyColor, CKPositive, CKNegative, SShotWidth, SShotHeight, SShotToDisk, SShotDiskFile,
    FixedDrawingOrder, OverlayPath, ModemEnable, ModemDevice, ModemUsername, ModemPassword,
    ModemHideConnectionDialog, EmailSend, EmailDelay, EmailServer, EmailLogin, EmailUsername,
    EmailPassword, EmailAuthDetect, EmailAuthType, EmailFrom, EmailTo, EmailSubject,
    EmailFilename, EmailBody, HTMLScheme, HTMLBckGrndImage, HTMLEnableBckGrndImage,
    FtpSecurity, EmailSecurity, TlsTrustedCertificates, WebSiteUrl,
    QueueMaxFiles, QueueMaxMB, QueueMaxAgeHours,
    LiveServer, LiveAddress, LivePort, LiveMaxFps, LiveMaxViewers, LiveCertificate, LiveKey,
    MqttEnabled, MqttBroker, MqttUserName, MqttPassword, MqttSecurity, MqttClientId,
    MqttBaseTopic, MqttCommands, MqttDiscovery, MqttDiscoveryPrefix, MqttMotionOffSeconds,
    WebhookUrl, WebhookOnMotion, WebhookOnUpload, WebhookPicture,
    CameraLostSeconds, PublishWhileLost, SettleFrames,
    ArchiveEnabled, ArchivePeriod, ArchiveFolder, ArchiveName, ArchiveMaxDays, ArchiveMaxMB,
    ArchiveMinFreeMB, TimelapseDaily, TimelapseTime, TimelapseFps, TimelapseWidth,
    TimelapseHeight, TimelapseName,
    Count
};
inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(SettingId::Count);

// How a reader takes a stored 0 of a Number setting.
enum class ZeroReading : std::uint8_t { AsStored, AsDefault };

// How a Number setting that switches something on is read. The program writes 0 or 1; the
// reading decides what any other stored value (a hand-edited or foreign profile) means, and each
// key keeps the reading its readers have always had. A missing switch is off.
enum class SwitchReading : std::uint8_t {
    NotASwitch,
    OnWhenOne,      // on for 1 only
    OnWhenNonZero,  // on for any value but 0
};

// The values a reader takes of a Number setting: a stored value outside is read as the nearer
// bound (after the zero reading).
struct NumberBounds {
    std::uint32_t least = 0;
    std::uint32_t most = UINT32_MAX;
};

// The value written at the first start, if any; its kind is the setting's kind.
struct FirstRunValue {
    bool present = false;
    std::uint32_t number = 0;
    const char* text = nullptr;
};

struct SettingDef {
    SettingId id;
    const char* key;             // the spelling the program writes
    ValueKind kind;              // Number, String or Binary
    std::uint32_t defaultNumber; // Number settings: the value read when the key is missing
    const char* defaultText;     // String settings: the value read when the key is missing
    ZeroReading zero;
    SwitchReading switchReading; // Number settings that switch something on
    NumberBounds bounds;         // Number settings
    FirstRunValue firstRun;
    bool secret = false;         // a password: never shown, never given on a command line
};

// Whether an entry holds a secret that is never shown in the clear. In group "Settings" the
// catalogue says so; in any other group an entry whose name says it is one ("Password",
// "Passphrase", "Secret", "Token", in any letter case), so a later group's secrets are covered
// from the start; and every entry of group "Live Tokens".
bool IsSecretSetting(std::string_view group, std::string_view key);

// Typed reads of group "Settings" through the catalogue. Each read is one locked operation on the
// tree, so a reader may run on any thread.
class SettingsReader {
public:
    explicit SettingsReader(const ConfigTree& tree) : tree_(tree) {}

    static const SettingDef& Definition(SettingId id);
    static const char* Key(SettingId id) { return Definition(id).key; }
    // The setting stored under `key` (in any letter case); none for a key not in the catalogue.
    static std::optional<SettingId> Find(std::string_view key);

    bool Has(SettingId id) const;  // the key is stored, whatever its kind
    // The stored number (a text entry is converted as GetNumber does); the catalogue default
    // when the key is missing, and also for a stored 0 where the catalogue says so; held within
    // the catalogue's bounds.
    std::uint32_t Number(SettingId id) const;
    // The number as stored, without the catalogue's zero reading or bounds; none when missing.
    // For a page that shows what is stored, as the interval boxes show a stored 0.
    std::optional<std::uint32_t> StoredNumber(SettingId id) const;
    // A switch, read as the catalogue says (on for 1 only, or for any value but 0).
    bool Switch(SettingId id) const;
    // What a reader takes for `stored`: the catalogue's zero reading and bounds applied. For a
    // writer that stores what would be read, as the JPEG page stores 52 for 0.
    static std::uint32_t NumberAsRead(SettingId id, std::uint32_t stored);
    // At most 1023 bytes, as every text setting is read; the default when missing or not a text.
    std::string Text(SettingId id) const;
    // The whole stored block; none when missing, empty or not a block kind.
    std::optional<std::string> Binary(SettingId id) const;

    // "EmailDelay" has two readings: the period of timed e-mail, where 0 (or missing) means none,
    // and the least spacing of motion e-mails, which takes 0 (or missing) as one hour.
    std::uint32_t EmailIntervalSeconds() const;
    std::uint32_t MotionEmailSpacingSeconds() const;

    // "MotionEnabled" and "Preview" are switches on for 1, each with one reader that takes any
    // value but 0 as on: the frame-grab thread keeps running for motion detection, and the frame
    // pipeline recomposes every frame in preview.
    bool MotionDetectionKeepsGrabbing() const;
    bool PreviewRecomposesEveryFrame() const;

protected:
    const ConfigTree& tree_;
};

// Reads and writes of group "Settings"; writers create the group when it is missing and refuse
// a value whose kind is not the setting's.
class Settings : public SettingsReader {
public:
    explicit Settings(ConfigTree& tree) : SettingsReader(tree), mutableTree_(tree) {}

    bool SetNumber(SettingId id, std::uint32_t value);
    bool SetText(SettingId id, std::string_view text);
    bool SetBinary(SettingId id, std::string_view bytes);  // fails on an empty block

    // Writes every first-run value of the catalogue, overwriting what is stored.
    bool StoreFirstRunDefaults();

private:
    ConfigTree& mutableTree_;
};

}  // namespace stillwave

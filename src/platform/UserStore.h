#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include <QByteArray>

class QSettings;

namespace stillwave {

// Sections and values of the per-user store, which lives outside the profile.
inline constexpr char kTipSection[] = "Tip";
inline constexpr char kTipStartUp[] = "StartUp";  // 0 = show a tip at start-up
inline constexpr char kTipFilePos[] = "FilePos";  // offset of the next tip
inline constexpr char kMsgViewSection[] = "MsgView";
inline constexpr char kMsgViewPopup[] = "Popup";
inline constexpr char kMsgViewPosX[] = "MsgBoxPos_X";
inline constexpr char kMsgViewPosY[] = "MsgBoxPos_Y";
inline constexpr char kMsgViewSizeX[] = "MsgBoxSize_X";
inline constexpr char kMsgViewSizeY[] = "MsgBoxSize_Y";
inline constexpr char kToolbarPositionsSection[] = "ToolbarPositions";

// The per-user store for the few preferences that live outside the profile ("Tip", "MsgView",
// "ToolbarPositions"): an INI file under the user's configuration folder, organisation "Orvello",
// application "Stillwave". Safe to use from any thread.
class UserStore {
public:
    UserStore();
    ~UserStore();
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    bool Has(std::string_view section, std::string_view key) const;
    std::int64_t GetNumber(std::string_view section, std::string_view key,
                           std::int64_t fallback) const;
    void SetNumber(std::string_view section, std::string_view key, std::int64_t value);
    QByteArray GetBytes(std::string_view section, std::string_view key) const;
    void SetBytes(std::string_view section, std::string_view key, const QByteArray& value);
    void Sync();

private:
    mutable std::mutex mutex_;  // QSettings itself is not meant for use from several threads
    std::unique_ptr<QSettings> settings_;
};

}  // namespace stillwave

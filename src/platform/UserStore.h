#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include <QByteArray>

class QSettings;

namespace stillwave {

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

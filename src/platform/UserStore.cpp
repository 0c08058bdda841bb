#include "platform/UserStore.h"

#include <QSettings>
#include <QString>

namespace stillwave {
namespace {

QString KeyOf(std::string_view section, std::string_view key)
{
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size()))
        + QLatin1Char('/') + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

UserStore::UserStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Orvello"), QStringLiteral("Stillwave")))
{
}

UserStore::~UserStore() = default;

bool UserStore::Has(std::string_view section, std::string_view key) const
{
    const std::lock_guard lock(mutex_);
    return settings_->contains(KeyOf(section, key));
}

std::int64_t UserStore::GetNumber(std::string_view section, std::string_view key,
                                  std::int64_t fallback) const
{
    const std::lock_guard lock(mutex_);
    bool ok = false;
    const std::int64_t value = settings_->value(KeyOf(section, key)).toLongLong(&ok);
    return ok ? value : fallback;
}

void UserStore::SetNumber(std::string_view section, std::string_view key, std::int64_t value)
{
    const std::lock_guard lock(mutex_);
    settings_->setValue(KeyOf(section, key), static_cast<qlonglong>(value));
}

QByteArray UserStore::GetBytes(std::string_view section, std::string_view key) const
{
    const std::lock_guard lock(mutex_);
    return settings_->value(KeyOf(section, key)).toByteArray();
}

void UserStore::SetBytes(std::string_view section, std::string_view key, const QByteArray& value)
{
    const std::lock_guard lock(mutex_);
    settings_->setValue(KeyOf(section, key), value);
}

void UserStore::Sync()
{
    const std::lock_guard lock(mutex_);
    settings_->sync();
}

}  // namespace stillwave

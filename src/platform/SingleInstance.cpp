#include "platform/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QString>

namespace stillwave {

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Acquire()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(folder + QStringLiteral("/Orvello Stillwave (Single Instance).lock"));
    // No stale time: a lock is stale only when its process has gone, however long it has run.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

}  // namespace stillwave

#include "delivery/ui/FtpUploadDialog.h"

#include "delivery/TlsSettings.h"
#include "config/Settings.h"
#include "net/FtpProtocol.h"
#include "net/RemotePath.h"
#include "platform/Paths.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace stillwave {
namespace {

namespace fs = std::filesystem;

// How often the dialog looks at the worker between reports: a failed login or a lost
// connection sends none.
constexpr int kPollMs = 25;

QString OneLine(const std::string& text)
{
    QString line = QString::fromStdString(text).trimmed();
    line.replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    line.replace(QLatin1Char('\n'), QStringLiteral(": "));
    return line;
}

}  // namespace

FtpUploadDialog::FtpUploadDialog(const ConfigTree& tree, EventLog& log, QWidget* parent)
    : QDialog(parent),
      tree_(tree),
      showMessage_(MessageBoxSink(this)),
      item_(new QLabel(QStringLiteral("Initializing..."))),
      status_(new QLabel),
      progress_(new QProgressBar),
      cancel_(new QPushButton(QStringLiteral("Cancel"))),
      poll_(new QTimer(this)),
      worker_(&log)
{
    setWindowTitle(QStringLiteral("Uploading"));
    item_->setObjectName(QStringLiteral("item"));
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, &FtpUploadDialog::reject);
    connect(poll_, &QTimer::timeout, this, &FtpUploadDialog::Advance);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(item_);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

FtpUploadDialog::~FtpUploadDialog()
{
    worker_.Client().SetProgressWindow(nullptr, 0);
    worker_.Disconnect();
}

bool FtpUploadDialog::SetFolder(const std::string& path)
{
    if (isVisible()) {
        raise();
        activateWindow();
        return false;
    }
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        return false;
    files_.clear();
    blocks_.clear();
    if (fs::is_directory(status)) {
        folder_ = path;
        for (const auto& entry : fs::directory_iterator(path, error)) {
            std::error_code kindError;
            if (!entry.is_directory(kindError))
                files_.push_back(entry.path().filename().string());
        }
        std::sort(files_.begin(), files_.end());
    } else {
        const fs::path file(path);
        folder_ = file.parent_path().string();
        files_.push_back(file.filename().string());
    }
    itemCount_ = files_.size();
    Reset();
    return true;
}

bool FtpUploadDialog::SetBlocks(std::vector<Block> blocks)
{
    if (isVisible()) {
        raise();
        activateWindow();
        return false;
    }
    if (blocks.empty())
        return false;
    files_.clear();
    folder_.clear();
    blocks_ = std::move(blocks);
    itemCount_ = blocks_.size();
    Reset();
    return true;
}

void FtpUploadDialog::Reset()
{
    started_ = 0;
    phase_ = Phase::Idle;
    itemRunning_ = false;
    completed_ = false;
    failure_.clear();
    item_->setText(QStringLiteral("Initializing..."));
    status_->clear();
    cancel_->setText(QStringLiteral("Cancel"));
}

QString FtpUploadDialog::StatusText() const
{
    return status_->text();
}

QString FtpUploadDialog::ItemText() const
{
    return item_->text();
}

void FtpUploadDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (phase_ == Phase::Idle) {
        phase_ = Phase::Connecting;
        // The job starts once the dialog is on the screen and its event loop runs.
        QTimer::singleShot(0, this, &FtpUploadDialog::Begin);
    }
}

void FtpUploadDialog::Begin()
{
    if (phase_ != Phase::Connecting)
        return;
    progress_->setRange(0, static_cast<int>(itemCount_));
    progress_->setValue(0);
    FtpClient& client = worker_.Client();
    client.SetProgressWindow(this, kProgressMessage);
    client.SetPassive(true);
    const SettingsReader settings(tree_);
    ApplyFtpSecurity(settings, client);
    if (settings.Has(SettingId::UserName)) {
        client.SetUserName(settings.Text(SettingId::UserName));
        client.SetPassword(settings.Text(SettingId::Password));
    }
    const std::string domain = settings.Text(SettingId::Domain);
    if (domain.empty() || !worker_.Connect(domain, port_)) {
        showMessage_(QMessageBox::Warning, windowTitle(), QStringLiteral("No FTP information"));
        Finish(false);
        return;
    }
    status_->setText(QStringLiteral("Connecting ..."));
    poll_->start(kPollMs);
}

// On the control connection's thread: handed on to the dialog's own thread, never waited for.
void FtpUploadDialog::SendProgressMessage(std::uint32_t message, std::uint32_t kind,
                                          std::uint32_t detail)
{
    if (message != kProgressMessage)
        return;
    {
        std::lock_guard lock(progressMutex_);
        pendingProgress_.push_back({kind, detail});
    }
    // Only a call without data is queued; the reports wait under our own lock.
    QMetaObject::invokeMethod(this, "DeliverProgress", Qt::QueuedConnection);
}

void FtpUploadDialog::DeliverProgress()
{
    std::deque<std::pair<std::uint32_t, std::uint32_t>> reports;
    {
        std::lock_guard lock(progressMutex_);
        reports.swap(pendingProgress_);
    }
    for (const auto& [kind, detail] : reports)
        OnProgress(kind, detail);
}

void FtpUploadDialog::OnProgress(std::uint32_t kind, std::uint32_t detail)
{
    const bool loggedIn = kind == ftp_progress::LoggedIn && detail == 3;
    if (!loggedIn && kind != ftp_progress::UploadEnded)
        return;
    if (phase_ == Phase::Connecting && loggedIn) {
        phase_ = Phase::Uploading;
        status_->setText(QStringLiteral("Uploading..."));
    }
    Advance();
}

// Moves the job on from what the worker says now; called for every report and by the poll.
void FtpUploadDialog::Advance()
{
    if (phase_ == Phase::Connecting) {
        if (!worker_.IsConnected()) {
            if (!worker_.IsConnecting())
                StopWithReason(ConnectFailureText());
            return;
        }
        // Logged in, though its report has not been handled yet.
        phase_ = Phase::Uploading;
        status_->setText(QStringLiteral("Uploading..."));
    }
    if (phase_ != Phase::Uploading || worker_.JobPending())
        return;  // the worker lets go of a job just after it reports its end
    if (itemRunning_) {
        itemRunning_ = false;
        const JobResult result = worker_.LastJobResult();
        if (result.outcome == JobOutcome::Failed) {
            StopWithReason(QStringLiteral("Upload failed: ") + OneLine(result.reason));
            return;
        }
    }
    StartNext();
}

void FtpUploadDialog::StartNext()
{
    Item item;
    while (NextItem(item)) {
        item_->setText(QString::fromStdString(item.name));
        progress_->setValue(static_cast<int>(++started_));
        const bool queued =
            item.block ? worker_.UploadBuffer(item.block->data, item.block->size, item.remotePath)
                       : worker_.UploadFile(item.localPath, item.remotePath);
        if (queued) {
            itemRunning_ = true;
            return;
        }
    }
    Finish(true);
}

bool FtpUploadDialog::NextItem(Item& item)
{
    if (started_ >= itemCount_)
        return false;
    if (!blocks_.empty()) {
        const Block& block = blocks_[started_];
        item = {block.remoteName, std::string(), block.remoteName, &block};
        return true;
    }
    const std::string& name = files_[started_];
    const std::string root = SettingsReader(tree_).Text(SettingId::RootDirectory);
    item = {name, JoinPath(folder_, name), JoinRemotePath(root, name), nullptr};
    return true;
}

void FtpUploadDialog::StopWithReason(const QString& text)
{
    phase_ = Phase::Stopped;
    poll_->stop();
    worker_.Disconnect();
    failure_ = text;
    status_->setText(text);
    cancel_->setText(QStringLiteral("Close"));
}

QString FtpUploadDialog::ConnectFailureText() const
{
    const FtpWorker::ConnectFailure failure = worker_.LastConnectFailure();
    // The server's own words when it refused the login, else what the connection ran into.
    const QString reason = failure.text.empty() ? QStringLiteral("no connection to the server.")
                                                : OneLine(failure.text);
    return QStringLiteral("Unable to connect: ") + reason;
}

void FtpUploadDialog::reject()
{
    Finish(false);
}

void FtpUploadDialog::Finish(bool completed)
{
    if (phase_ == Phase::Closed)
        return;
    phase_ = Phase::Closed;
    poll_->stop();
    worker_.Disconnect();
    completed_ = completed;
    if (completed)
        QDialog::accept();
    else
        QDialog::reject();
}

}  // namespace stillwave

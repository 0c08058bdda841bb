#pragma once

#include "delivery/ui/MessageSink.h"
#include "net/FtpWorker.h"

#include <QDialog>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace stillwave {

class ConfigTree;
class EventLog;

// "Uploading": connects to the FTP server of the settings ("Domain", "UserName", "Password";
// always passive) and uploads either the files directly in a folder, each to "RootDirectory"
// joined with its name, or a list of memory blocks under their remote names, one after the
// other with a progress bar. Showing it runs the whole job; it closes itself when every item is
// up, and "Cancel" ends it at any moment. When the login fails or an upload fails, it stops and
// says why in its status text, and stays open until the user closes it.
class FtpUploadDialog : public QDialog, private FtpProgressWindow {
    Q_OBJECT
public:
    // The message the FTP client's progress reports come with.
    static constexpr std::uint32_t kProgressMessage = 1125;

    struct Block {
        const void* data = nullptr;  // must stay valid while the dialog runs
        std::uint32_t size = 0;
        std::string remoteName;
    };

    // The tree and the log must outlive the dialog.
    FtpUploadDialog(const ConfigTree& tree, EventLog& log, QWidget* parent = nullptr);
    ~FtpUploadDialog() override;

    // The job (a dialog may run one job after another). Both refuse while the dialog is open (which is brought to the front instead).
    // SetFolder: every file directly in the folder, or the one file a file path names; refused
    // when the path does not exist. SetBlocks: refused for an empty list.
    bool SetFolder(const std::string& path);
    bool SetBlocks(std::vector<Block> blocks);

    // The server's port: 21 unless set (tests run a server of their own).
    void SetServerPort(std::uint16_t port) { port_ = port; }
    void SetMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }

    int ItemCount() const { return static_cast<int>(itemCount_); }
    QString StatusText() const;
    QString ItemText() const;
    // Once closed: every item was uploaded.
    bool Completed() const { return completed_; }
    // Why the job stopped short ("Unable to connect: 530 Login incorrect."); empty when it
    // completed, was cancelled before anything failed, or had no server to go to.
    QString FailureText() const { return failure_; }
    FtpWorker& Ftp() { return worker_; }

    void reject() override;  // "Cancel": disconnects at once and closes

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Phase { Idle, Connecting, Uploading, Stopped, Closed };
    struct Item {
        std::string name;        // shown
        std::string localPath;   // a file of the folder; empty for a block
        std::string remotePath;
        const Block* block = nullptr;
    };

    void SendProgressMessage(std::uint32_t message, std::uint32_t kind,
                             std::uint32_t detail) override;
    void Reset();
    void Begin();
    Q_INVOKABLE void DeliverProgress();  // queued from the control connection's thread
    void OnProgress(std::uint32_t kind, std::uint32_t detail);
    std::mutex progressMutex_;
    std::deque<std::pair<std::uint32_t, std::uint32_t>> pendingProgress_;  // kind, detail
    void Advance();
    void StartNext();
    bool NextItem(Item& item);
    void StopWithReason(const QString& text);
    void Finish(bool completed);
    QString ConnectFailureText() const;

    const ConfigTree& tree_;
    MessageSink showMessage_;
    QLabel* item_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QTimer* poll_;
    std::uint16_t port_ = FtpWorker::kDefaultPort;

    std::string folder_;
    std::vector<std::string> files_;  // the folder's listing, taken by SetFolder
    std::vector<Block> blocks_;
    std::size_t itemCount_ = 0;
    std::size_t started_ = 0;
    Phase phase_ = Phase::Idle;
    bool itemRunning_ = false;
    bool completed_ = false;
    QString failure_;

    FtpWorker worker_;  // declared last: stopped first, while the window it reports to exists
};

}  // namespace stillwave

#pragma once

#include "app/HostKeyTrust.h"
#include "delivery/ui/MessageSink.h"
#include "publish/CurlTransfer.h"
#include "publish/Destination.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace stillwave {

class CallRelay;
class ConfigTree;

// The "Destinations" page: the added destinations ("Destination N") with Add, Edit, Remove and
// a "Test" that uploads a small file to the chosen one on a thread of its own and says what the
// server answered. When an SFTP server's host key is not known yet, the Test shows its
// fingerprint and, after the user's yes, trusts it and tests again; a changed key is refused.
// Edits stay on the page until applied.
class DestinationsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTestFileName = "stillwave-test.txt";

    // Asks the user a yes-or-no question; tests replace it.
    using Question = std::function<bool(const QString& title, const QString& text)>;

    // `options`: what the test's connection uses (trusted certificates, known hosts).
    DestinationsPage(const ConfigTree& tree, CurlOptions options, QWidget* parent = nullptr);
    ~DestinationsPage() override;  // abandons a test in progress and waits for its thread

    void SetMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }
    void SetQuestion(Question ask) { ask_ = std::move(ask); }
    // Opens the edit dialog before it is shown (tests reach it this way).
    void SetDialogHook(std::function<void(QDialog&)> hook) { dialogHook_ = std::move(hook); }

    // Stores the list as groups "Destination 1" to "Destination N" and removes the groups after
    // them, so the numbers stay without a gap (the program reads until the first missing one).
    void Apply(ConfigTree& tree);

    const std::vector<DestinationSettings>& Destinations() const { return destinations_; }
    bool Testing() const { return tester_.joinable(); }

Q_SIGNALS:
    void Modified();
    // A test ended and its answer was shown.
    void TestFinished();

private:
    void Fill();
    int Chosen() const;
    bool Edit(DestinationSettings& settings);
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnTest();
    // How a test ended, and for an SFTP server that showed a key it does not trust, that key.
    struct TestEnd {
        DestinationSettings settings;
        JobResult result;
        std::optional<HostKeyOffer> offer;
        std::shared_ptr<HostKeyTrust> trust;  // SFTP only
    };

    void StartTest(const DestinationSettings& settings);
    void OnTestDone(const TestEnd& end);
    // Offers an unknown host key to the user. True when it was trusted and the test starts
    // again.
    bool OfferHostKey(const TestEnd& end);
    void Show(QMessageBox::Icon icon, const QString& text);

    const CurlOptions options_;
    std::vector<DestinationSettings> destinations_;
    MessageSink showMessage_;
    Question ask_;
    std::function<void(QDialog&)> dialogHook_;
    QTreeWidget* list_;
    QPushButton* edit_;
    QPushButton* remove_;
    QPushButton* test_;
    CallRelay* relay_;
    std::shared_ptr<Destination> testing_;  // the test's connection, for Abandon
    std::thread tester_;
};

}  // namespace stillwave

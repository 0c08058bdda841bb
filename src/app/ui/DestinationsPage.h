#pragma once

#include "delivery/ui/MessageSink.h"
#include "publish/CurlTransfer.h"
#include "publish/Destination.h"

#include <QWidget>

#include <memory>
#include <thread>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace stillwave {

class CallRelay;
class ConfigTree;

// The "Destinations" page: the added destinations ("Destination N") with Add, Edit, Remove and
// a "Test" that uploads a small file to the chosen one on a thread of its own and says what the
// server answered. Edits stay on the page until applied.
class DestinationsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTestFileName = "stillwave-test.txt";

    // `options`: what the test's connection uses (trusted certificates, known hosts).
    DestinationsPage(const ConfigTree& tree, CurlOptions options, QWidget* parent = nullptr);
    ~DestinationsPage() override;  // abandons a test in progress and waits for its thread

    void SetMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }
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
    void OnTestDone(const JobResult& result);
    void Show(QMessageBox::Icon icon, const QString& text);

    const CurlOptions options_;
    std::vector<DestinationSettings> destinations_;
    MessageSink showMessage_;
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

#pragma once

#include "capture/NetworkCameraDevice.h"
#include "capture/NetworkCameraSettings.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QCheckBox;
class QDialog;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace stillwave {

class CallRelay;
class ConfigTree;

// The "Cameras" page: the network cameras ("Camera N") with Add, Edit, Remove and a "Test"
// that connects to the chosen one on a thread of its own and shows one picture or the reason
// there is none; and how a lost camera is handled ("CameraLostSeconds", "PublishWhileLost",
// "SettleFrames"). Edits stay on the page until applied.
class CamerasPage : public QWidget {
    Q_OBJECT
public:
    // What a test found: a picture, or none and the reason.
    using TestSink = std::function<void(const QImage& picture, const QString& reason)>;

    explicit CamerasPage(const ConfigTree& tree, QWidget* parent = nullptr);
    ~CamerasPage() override;  // abandons a test in progress and waits for its thread

    // Where a test's outcome goes instead of a window (tests).
    void SetTestSink(TestSink sink) { testSink_ = std::move(sink); }
    // Opens the edit dialog before it is shown (tests reach it this way).
    void SetDialogHook(std::function<void(QDialog&)> hook) { dialogHook_ = std::move(hook); }

    // Stores the list as groups "Camera 1" to "Camera N" (no gap) and the page's settings.
    void Apply(ConfigTree& tree);

    const std::vector<NetworkCameraSettings>& Cameras() const { return cameras_; }
    bool Testing() const { return tester_.joinable(); }

Q_SIGNALS:
    void Modified();
    void TestFinished();

private:
    void Fill();
    int Chosen() const;
    bool Edit(NetworkCameraSettings& settings);
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnTest();
    void OnTestDone(const QImage& picture, const std::string& reason);

    std::vector<NetworkCameraSettings> cameras_;
    TestSink testSink_;
    std::function<void(QDialog&)> dialogHook_;
    QTreeWidget* list_;
    QPushButton* edit_;
    QPushButton* remove_;
    QPushButton* test_;
    QSpinBox* lostSeconds_;
    QCheckBox* publishWhileLost_;
    QSpinBox* settleFrames_;
    CallRelay* relay_;
    std::shared_ptr<NetworkCameraDevice> testing_;  // the test's camera, for Abandon
    std::thread tester_;
};

}  // namespace stillwave

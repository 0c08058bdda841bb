#pragma once

#include "app/ui/TrayImages.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QSystemTrayIcon;

namespace stillwave {

// The main window: menus, status bar and (later) tool bars around the video view. It only routes
// commands; whoever owns the program's parts connects to its signals and does the work.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);


    // Reflects the capture state in the commands: connected, preview on, and which device
    // dialogs the connected device has.
    void ShowCaptureState(bool connected, int previewMode, bool hasSource, bool hasFormat,
                          bool hasDisplay);

    // The "Enable/Disable Motion Detection" button is checked while detection is on.
    void ShowMotionEnabled(bool enabled);
    // "Enable FTP Publishing" and the tray's "&Enable Publishing" are checked while publishing
    // is on.
    void ShowPublishing(bool on);
    bool PublishingShown() const;
    void SetTrayImage(TrayImage image);
    QSystemTrayIcon* Tray() { return tray_; }

    // Status pane 1: the publishing and e-mail status.
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // Set by the exit commands and by a request to end the program: closing then skips any
    // question and goes straight on.
    void SetExiting(bool exiting) { exiting_ = exiting; }
    bool IsExiting() const { return exiting_; }

Q_SIGNALS:
    void ExitRequested();
    void EventLogRequested();
    void TipsRequested();
    void AboutRequested();
    void ConnectRequested();      // connect when disconnected, disconnect when connected
    void PreviewRequested();      // toggle the preview mode
    void RefreshRequested();      // grab one frame
    void SourceDialogRequested();
    void FormatDialogRequested();
    void DisplayDialogRequested();
    void CompressionDialogRequested();
    void ChromaKeyDialogRequested();
    void MotionDialogRequested();
    void MotionToggleRequested();  // switch motion detection on or off
    void PublishingToggleRequested();
    void UploadOneFrameRequested();
    void EmailImageRequested();    // hand the picture to the mail program
    void HtmlPublisherRequested();
    // Emitted while the window closes, before it is hidden: the moment to save its placement.
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateTrayIcon();

    QLabel* statusPane_ = nullptr;
    QAction* connect_ = nullptr;
    QAction* preview_ = nullptr;
    QAction* refresh_ = nullptr;
    QAction* source_ = nullptr;
    QAction* format_ = nullptr;
    QAction* display_ = nullptr;
    QAction* compression_ = nullptr;
    QAction* chromaKey_ = nullptr;
    QAction* motionSettings_ = nullptr;
    QAction* motionToggle_ = nullptr;
    QAction* publishing_ = nullptr;      // tool bar
    QAction* trayPublishing_ = nullptr;  // tray menu
    QAction* uploadOne_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QAction* emailImage_ = nullptr;
    bool exiting_ = false;
};

}  // namespace stillwave

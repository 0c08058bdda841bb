#pragma once

#include "app/ui/Commands.h"
#include "app/ui/TrayImages.h"

#include <QMainWindow>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QToolBar;

namespace stillwave {

// The main window: menus, the icon tool bar, the status bar and the tray icon around the video
// view. It only routes commands: each command emits a signal, and whoever owns the program's
// parts connects to it and does the work. Commands whose work is not wired yet stay disabled
// until their owner calls EnableCommand.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The command's action (a menu item, a tool bar button or both).
    QAction* Action(Command id) const;
    void EnableCommand(Command id, bool enabled = true);
    // Checks the zoom command in effect.
    void ShowZoom(bool fit);
    QToolBar* ToolBar() const { return toolBar_; }
    QMenu* TrayMenu() const { return trayMenu_; }

    // Reflects the capture state in the commands: connected, preview on, and which device
    // dialogs the connected device has.
    void ShowCaptureState(bool connected, int previewMode, bool hasSource, bool hasFormat,
                          bool hasDisplay);

    // The motion switch is checked while detection is on.
    void ShowMotionEnabled(bool enabled);
    // "Enable FTP Publishing" and the tray's "&Enable Publishing" are checked while publishing
    // is on.
    void ShowPublishing(bool on);
    bool PublishingShown() const;
    void SetTrayImage(TrayImage image);
    TrayImage TrayImageShown() const { return trayImage_; }
    QSystemTrayIcon* Tray() { return tray_; }
    // Shows the window in its normal state in front of the others (a click on the tray icon).
    void ShowFromTray();

    // The support address and web address behind the Help menu's two items; an empty one hides
    // its item. The web site's item is named after its address.
    void SetHelpAddresses(const QString& supportEmail, const QString& webSite);

    // Status pane 1: the publishing and e-mail status.
    void SetStatusText(const QString& text);
    QString StatusText() const;
    // How the last upload went ("Last upload 10:32:56 OK"): in the status bar beside pane 1,
    // and in the tray icon's tool tip under the program's name. Empty until the first upload.
    void ShowUploadHealth(const QString& text);
    QString UploadHealthText() const;

    // Set by the exit commands and by a request to end the program: closing then skips any
    // question and goes straight on.
    void SetExiting(bool exiting) { exiting_ = exiting; }
    bool IsExiting() const { return exiting_; }

    // Decides whether a close goes ahead (true), and does what comes before it; none: every
    // close goes ahead.
    using CloseGate = std::function<bool()>;
    void SetCloseGate(CloseGate gate) { closeGate_ = std::move(gate); }

    // Makes the window larger so that its central area reaches `centralSize`, as far as the
    // screen's free area allows (the window, frame included, stays on it); a maximized or
    // full-screen window stays.
    void GrowCentralTo(QSize centralSize);

Q_SIGNALS:
    // File
    void SaveVideoFrameRequested();
    void NewOverlayRequested();
    void LoadOverlayRequested();
    void SaveOverlayRequested();
    void PrintRequested();
    void PrintPreviewRequested();
    void PrintSetupRequested();
    void ExitRequested();  // the exiting flag is already set
    // Edit
    void UndoRequested();
    void RedoRequested();
    void CutRequested();
    void CopyRequested();
    void PasteRequested();
    void DeleteRequested();
    void DuplicateRequested();
    // View
    void OverlayToolsRequested();
    void RefreshRequested();  // grab one frame
    void EventLogRequested();
    void PropertiesRequested();
    void ZoomRequested(bool fit);  // true: zoom to fit; false: actual size
    // Video
    void ConnectRequested();  // connect when disconnected, disconnect when connected
    void PreviewRequested();  // toggle the preview mode
    void SourceDialogRequested();
    void FormatDialogRequested();
    void DisplayDialogRequested();
    void CompressionDialogRequested();
    void EffectsRequested();
    void EmailImageRequested();
    // Options
    void SetupWizardRequested();
    void SettingsRequested(stillwave::SettingsPage page);
    void ScreenShotSettingsRequested();
    void ChromaKeyDialogRequested();
    void HtmlPublisherRequested();
    void MotionDialogRequested();
    void MotionToggleRequested();  // switch motion detection on or off
    void PublishingToggleRequested();
    void UploadOneFrameRequested();
    void MakeTimelapseRequested();
    // Help
    void HelpContentsRequested();
    void SupportEmailRequested();
    void WebSiteRequested();
    void TipsRequested();
    void AboutRequested();

    // The window was minimized (true) or left the minimized state (false).
    void MinimizedChanged(bool minimized);
    // Emitted when a close goes ahead, before the window is hidden.
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateTrayIcon();
    void Route(Command id);

    std::array<QAction*, static_cast<std::size_t>(Command::Count)> actions_{};
    QToolBar* toolBar_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QLabel* statusPane_ = nullptr;
    QLabel* uploadHealth_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    TrayImage trayImage_ = TrayImage::Application;
    CloseGate closeGate_;
    bool exiting_ = false;
    bool minimized_ = false;
};

}  // namespace stillwave

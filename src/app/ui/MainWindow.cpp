#include "app/ui/MainWindow.h"

#include "BuildConfig.h"
#include "app/ui/SvgIcon.h"
#include "config/ui/ScreenFit.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include <initializer_list>

namespace stillwave {
namespace {

// Wide enough for the tool bar, high enough for a 320 x 240 picture under the bars.
constexpr int kMinimumWidth = 600;
constexpr int kMinimumHeight = 420;
constexpr int kDefaultWidth = 680;
constexpr int kDefaultHeight = 580;

QString Plain(const char* text)
{
    QString plain = QString::fromLatin1(text);
    plain.remove(QLatin1Char('&'));
    return plain;
}

QList<QKeySequence> Shortcuts(const char* text)
{
    QList<QKeySequence> keys;
    if (!text)
        return keys;
    for (const QString& part : QString::fromLatin1(text).split(QLatin1Char('|')))
        keys << QKeySequence(part, QKeySequence::PortableText);
    return keys;
}

// Commands whose work another part of the program does once it is wired; until then they are
// shown, but cannot be chosen.
constexpr Command kAwaitingOwner[] = {
    Command::NewOverlay,     Command::LoadOverlay,    Command::SaveOverlay,
    Command::Undo,           Command::Redo,
    Command::Cut,            Command::Copy,           Command::Paste,
    Command::Delete,         Command::Duplicate,      Command::OverlayTools,
    Command::Properties,     Command::Effects,        Command::EmailImage,
    Command::TrayEmailImage, Command::SetupWizard,    Command::GeneralSettings,
    Command::FtpSettings,    Command::JpegSettings,   Command::Sounds,
    Command::DialUpSettings, Command::EmailSettings,  Command::HtmlPublisher,
};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Orvello Stillwave"));
    setWindowIcon(QIcon(QStringLiteral(":/images/stillwave-64.png")));

    CreateActions();
    CreateToolBar();
    CreateMenus();
    CreateStatusBar();
    CreateTrayIcon();
    for (Command id : kAwaitingOwner)
        EnableCommand(id, false);
    ShowCaptureState(false, 0, false, false, false);
    SetHelpAddresses(QString::fromUtf8(build::kSupportEmail), QString::fromUtf8(build::kWebSite));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kDefaultWidth, kDefaultHeight);
}

void MainWindow::CreateActions()
{
    for (const CommandText& command : CommandTexts()) {
        auto* action = new QAction(QString::fromLatin1(command.text), this);
        const Command id = command.id;
        action->setObjectName(QStringLiteral("command%1").arg(static_cast<int>(id)));
        action->setToolTip(command.toolTip      ? QString::fromLatin1(command.toolTip)
                           : command.buttonText ? QString::fromLatin1(command.buttonText)
                                                : Plain(command.text));
        if (command.buttonText)
            action->setIconText(QString::fromLatin1(command.buttonText));
        action->setStatusTip(QString::fromLatin1(command.prompt));
        action->setShortcuts(Shortcuts(command.shortcuts));
        action->setCheckable(command.checkable);
        if (command.icon)
            action->setIcon(SvgIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(command.icon))));
        connect(action, &QAction::triggered, this, [this, id] { Route(id); });
        actions_[static_cast<std::size_t>(id)] = action;
    }
}

void MainWindow::Route(Command id)
{
    switch (id) {
    case Command::SaveVideoFrame: Q_EMIT SaveVideoFrameRequested(); break;
    case Command::NewOverlay: Q_EMIT NewOverlayRequested(); break;
    case Command::LoadOverlay: Q_EMIT LoadOverlayRequested(); break;
    case Command::SaveOverlay: Q_EMIT SaveOverlayRequested(); break;
    case Command::Print: Q_EMIT PrintRequested(); break;
    case Command::PrintPreview: Q_EMIT PrintPreviewRequested(); break;
    case Command::PrintSetup: Q_EMIT PrintSetupRequested(); break;
    case Command::Exit:
    case Command::TrayExit:
        exiting_ = true;
        Q_EMIT ExitRequested();
        break;
    case Command::Undo: Q_EMIT UndoRequested(); break;
    case Command::Redo: Q_EMIT RedoRequested(); break;
    case Command::Cut: Q_EMIT CutRequested(); break;
    case Command::Copy: Q_EMIT CopyRequested(); break;
    case Command::Paste: Q_EMIT PasteRequested(); break;
    case Command::Delete: Q_EMIT DeleteRequested(); break;
    case Command::Duplicate: Q_EMIT DuplicateRequested(); break;
    case Command::Toolbar: toolBar_->setVisible(Action(Command::Toolbar)->isChecked()); break;
    case Command::OverlayTools: Q_EMIT OverlayToolsRequested(); break;
    case Command::RefreshVideo: Q_EMIT RefreshRequested(); break;
    case Command::EventLog: Q_EMIT EventLogRequested(); break;
    case Command::Properties: Q_EMIT PropertiesRequested(); break;
    case Command::ZoomToFit: Q_EMIT ZoomRequested(true); break;
    case Command::ActualSize: Q_EMIT ZoomRequested(false); break;
    case Command::Connect: Q_EMIT ConnectRequested(); break;
    case Command::Preview: Q_EMIT PreviewRequested(); break;
    case Command::Source: Q_EMIT SourceDialogRequested(); break;
    case Command::Format: Q_EMIT FormatDialogRequested(); break;
    case Command::Display: Q_EMIT DisplayDialogRequested(); break;
    case Command::Compression: Q_EMIT CompressionDialogRequested(); break;
    case Command::Effects: Q_EMIT EffectsRequested(); break;
    case Command::EmailImage:
    case Command::TrayEmailImage: Q_EMIT EmailImageRequested(); break;
    case Command::SetupWizard: Q_EMIT SetupWizardRequested(); break;
    case Command::GeneralSettings: Q_EMIT SettingsRequested(SettingsPage::General); break;
    case Command::FtpSettings: Q_EMIT SettingsRequested(SettingsPage::FtpServer); break;
    case Command::JpegSettings: Q_EMIT SettingsRequested(SettingsPage::JpegSettings); break;
    case Command::Sounds: Q_EMIT SettingsRequested(SettingsPage::Sounds); break;
    case Command::DialUpSettings: Q_EMIT SettingsRequested(SettingsPage::DialUp); break;
    case Command::EmailSettings: Q_EMIT SettingsRequested(SettingsPage::EmailServer); break;
    case Command::ScreenShotSettings: Q_EMIT ScreenShotSettingsRequested(); break;
    case Command::ChromaKey: Q_EMIT ChromaKeyDialogRequested(); break;
    case Command::HtmlPublisher: Q_EMIT HtmlPublisherRequested(); break;
    case Command::MotionSettings: Q_EMIT MotionDialogRequested(); break;
    case Command::MotionToggle: Q_EMIT MotionToggleRequested(); break;
    case Command::Publishing:
    case Command::TrayPublishing: Q_EMIT PublishingToggleRequested(); break;
    case Command::UploadOneFrame: Q_EMIT UploadOneFrameRequested(); break;
    case Command::MakeTimelapse: Q_EMIT MakeTimelapseRequested(); break;
    case Command::HelpContents: Q_EMIT HelpContentsRequested(); break;
    case Command::SupportEmail: Q_EMIT SupportEmailRequested(); break;
    case Command::WebSite: Q_EMIT WebSiteRequested(); break;
    case Command::TipOfTheDay: Q_EMIT TipsRequested(); break;
    case Command::About:
    case Command::TrayAbout: Q_EMIT AboutRequested(); break;
    case Command::Count: break;
    }
}

QAction* MainWindow::Action(Command id) const
{
    return id == Command::Count ? nullptr : actions_[static_cast<std::size_t>(id)];
}

void MainWindow::ShowZoom(bool fit)
{
    Action(Command::ZoomToFit)->setChecked(fit);
    Action(Command::ActualSize)->setChecked(!fit);
}

void MainWindow::EnableCommand(Command id, bool enabled)
{
    if (QAction* action = Action(id))
        action->setEnabled(enabled);
    // The tray's item follows the command it stands for.
    if (id == Command::EmailImage)
        Action(Command::TrayEmailImage)->setEnabled(enabled);
}

void MainWindow::CreateMenus()
{
    const auto add = [this](QMenu* menu, std::initializer_list<Command> ids) {
        for (Command id : ids)
            menu->addAction(Action(id));
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, {Command::SaveVideoFrame});
    file->addSeparator();
    add(file, {Command::NewOverlay, Command::LoadOverlay, Command::SaveOverlay});
    file->addSeparator();
    add(file, {Command::Print, Command::PrintPreview, Command::PrintSetup});
    file->addSeparator();
    add(file, {Command::Exit});

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, {Command::Undo, Command::Redo});
    edit->addSeparator();
    add(edit, {Command::Cut, Command::Copy, Command::Paste, Command::Delete, Command::Duplicate});

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    add(view, {Command::Toolbar, Command::OverlayTools});
    view->addSeparator();
    add(view, {Command::RefreshVideo, Command::EventLog, Command::Properties});
    view->addSeparator();
    add(view, {Command::ZoomToFit, Command::ActualSize});

    // Connect and Preview are here as well as on the tool bar, so hiding the bar strands
    // nothing. "V&ideo": Alt+V is the View menu's.
    QMenu* video = menuBar()->addMenu(QStringLiteral("V&ideo"));
    add(video, {Command::Connect, Command::Preview});
    video->addSeparator();
    add(video, {Command::Source, Command::Format, Command::Display, Command::Compression});
    video->addSeparator();
    add(video, {Command::Effects});
    video->addSeparator();
    add(video, {Command::EmailImage});

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    add(options, {Command::SetupWizard});
    options->addSeparator();
    add(options, {Command::GeneralSettings, Command::FtpSettings, Command::JpegSettings,
                  Command::ScreenShotSettings, Command::Sounds, Command::DialUpSettings,
                  Command::EmailSettings});
    options->addSeparator();
    add(options, {Command::ChromaKey, Command::HtmlPublisher, Command::MotionSettings,
                  Command::MotionToggle});
    options->addSeparator();
    add(options, {Command::Publishing, Command::UploadOneFrame});
    options->addSeparator();
    add(options, {Command::MakeTimelapse});

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, {Command::HelpContents, Command::SupportEmail, Command::WebSite});
    help->addSeparator();
    add(help, {Command::TipOfTheDay});
    help->addSeparator();
    add(help, {Command::About});
}

void MainWindow::CreateToolBar()
{
    toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolBar_->setObjectName(QStringLiteral("toolbar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(32, 32));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    const auto add = [this](std::initializer_list<Command> ids) {
        for (Command id : ids)
            toolBar_->addAction(Action(id));
    };
    add({Command::Connect, Command::Preview, Command::RefreshVideo, Command::SaveVideoFrame,
         Command::EmailImage});
    toolBar_->addSeparator();
    add({Command::Publishing, Command::UploadOneFrame});
    toolBar_->addSeparator();
    add({Command::GeneralSettings, Command::HtmlPublisher, Command::ChromaKey,
         Command::MotionToggle, Command::MotionSettings});
    toolBar_->addSeparator();
    add({Command::About});

    QAction* shown = Action(Command::Toolbar);
    shown->setChecked(true);
    connect(toolBar_, &QToolBar::visibilityChanged, shown, &QAction::setChecked);
}

void MainWindow::ShowCaptureState(bool connected, int previewMode, bool hasSource,
                                  bool hasFormat, bool hasDisplay)
{
    Action(Command::Connect)->setChecked(connected);
    Action(Command::Preview)->setEnabled(connected);
    Action(Command::Preview)->setChecked(connected && previewMode == 1);
    Action(Command::Source)->setEnabled(connected && hasSource);
    Action(Command::Format)->setEnabled(connected && hasFormat);
    Action(Command::Display)->setEnabled(connected && hasDisplay);
    Action(Command::Compression)->setEnabled(connected);
}

void MainWindow::ShowMotionEnabled(bool enabled)
{
    Action(Command::MotionToggle)->setChecked(enabled);
}

void MainWindow::ShowPublishing(bool on)
{
    Action(Command::Publishing)->setChecked(on);
    Action(Command::TrayPublishing)->setChecked(on);
}

bool MainWindow::PublishingShown() const
{
    return Action(Command::Publishing)->isChecked();
}

void MainWindow::SetHelpAddresses(const QString& supportEmail, const QString& webSite)
{
    Action(Command::SupportEmail)->setVisible(!supportEmail.isEmpty());
    QAction* site = Action(Command::WebSite);
    site->setVisible(!webSite.isEmpty());
    QString named = webSite;
    site->setText(named.replace(QLatin1Char('&'), QStringLiteral("&&")));
    site->setToolTip(webSite);
}

void MainWindow::CreateTrayIcon()
{
    tray_ = new QSystemTrayIcon(TrayIconImage(TrayImage::Application), this);
    tray_->setToolTip(QStringLiteral("Orvello Stillwave"));
    trayMenu_ = new QMenu(this);
    trayMenu_->addAction(Action(Command::TrayAbout));
    trayMenu_->addSeparator();
    trayMenu_->addAction(Action(Command::TrayEmailImage));
    trayMenu_->addSeparator();
    trayMenu_->addAction(Action(Command::TrayPublishing));
    trayMenu_->addSeparator();
    trayMenu_->addAction(Action(Command::TrayExit));
    // The right button opens the menu; the left button (or a double click) brings the window.
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
            ShowFromTray();
    });
    // A desktop without a tray simply has no icon; the window is then never hidden.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();
}

void MainWindow::ShowFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::SetTrayImage(TrayImage image)
{
    trayImage_ = image;
    tray_->setIcon(TrayIconImage(image));
}

void MainWindow::CreateStatusBar()
{
    // The prompt pane says "Ready" whenever no command's prompt covers it.
    auto* ready = new QLabel(QStringLiteral("Ready"));
    ready->setObjectName(QStringLiteral("readyPane"));
    statusBar()->addWidget(ready, 1);
    statusPane_ = new QLabel;
    statusPane_->setObjectName(QStringLiteral("statusPane"));
    statusPane_->setMinimumWidth(180);
    statusBar()->addPermanentWidget(statusPane_);
    uploadHealth_ = new QLabel;
    uploadHealth_->setObjectName(QStringLiteral("uploadHealth"));
    uploadHealth_->hide();  // until there is an upload to tell of
    statusBar()->addPermanentWidget(uploadHealth_);
    SetStatusText(QStringLiteral("Idle"));
}

void MainWindow::ShowUploadHealth(const QString& text)
{
    uploadHealth_->setText(text);
    uploadHealth_->setVisible(!text.isEmpty());
    tray_->setToolTip(text.isEmpty() ? QStringLiteral("Orvello Stillwave")
                                     : QStringLiteral("Orvello Stillwave\n") + text);
}

QString MainWindow::UploadHealthText() const
{
    return uploadHealth_->text();
}

void MainWindow::SetStatusText(const QString& text)
{
    statusPane_->setText(text);
}

QString MainWindow::StatusText() const
{
    return statusPane_->text();
}

void MainWindow::GrowCentralTo(QSize centralSize)
{
    QWidget* central = centralWidget();
    if (!central || isMaximized() || isFullScreen())
        return;
    const QSize extra = (centralSize - central->size()).expandedTo(QSize(0, 0));
    if (extra == QSize(0, 0))
        return;
    // The frame included, the window stays within the screen's free area; it moves left or up
    // where growing would take it past an edge.
    const QRect client = geometry();
    setGeometry(KeptOnScreen(*this, QRect(client.topLeft(), client.size() + extra)));
    KeepOnScreen(*this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closeGate_ && !closeGate_()) {
        event->ignore();
        return;
    }
    Q_EMIT Closing();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool minimized = isMinimized();
    if (minimized == minimized_)
        return;
    minimized_ = minimized;
    Q_EMIT MinimizedChanged(minimized);
}

}  // namespace stillwave

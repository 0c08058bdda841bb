#include "app/ui/MainWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>

namespace stillwave {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Orvello Stillwave"));
    setWindowIcon(QIcon(QStringLiteral(":/images/stillwave-64.png")));

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateTrayIcon();
    ShowCaptureState(false, 0, false, false, false);
    resize(660, 560);
}

void MainWindow::CreateActions()
{
    const auto make = [this](const char* text, void (MainWindow::*signal)()) {
        auto* action = new QAction(QString::fromLatin1(text), this);
        connect(action, &QAction::triggered, this, signal);
        return action;
    };
    connect_ = make("Connect to Video Driver", &MainWindow::ConnectRequested);
    connect_->setCheckable(true);
    preview_ = make("Preview Mode", &MainWindow::PreviewRequested);
    preview_->setCheckable(true);
    refresh_ = make("&Refresh Video", &MainWindow::RefreshRequested);
    refresh_->setIconText(QStringLiteral("Refresh Frame"));
    source_ = make("&Source", &MainWindow::SourceDialogRequested);
    format_ = make("&Format", &MainWindow::FormatDialogRequested);
    display_ = make("&Display", &MainWindow::DisplayDialogRequested);
    compression_ = make("&Compression", &MainWindow::CompressionDialogRequested);
    chromaKey_ = make("&Chroma Keying", &MainWindow::ChromaKeyDialogRequested);
    chromaKey_->setIconText(QStringLiteral("Chroma-key Settings"));
    motionSettings_ = make("&Motion Settings", &MainWindow::MotionDialogRequested);
    motionSettings_->setIconText(QStringLiteral("Motion Detection Settings"));
    motionToggle_ = make("Enable/Disable Motion Detection", &MainWindow::MotionToggleRequested);
    motionToggle_->setCheckable(true);
    publishing_ = make("Enable FTP Publishing", &MainWindow::PublishingToggleRequested);
    publishing_->setCheckable(true);
    trayPublishing_ = make("&Enable Publishing", &MainWindow::PublishingToggleRequested);
    trayPublishing_->setCheckable(true);
    uploadOne_ = make("Upload One Frame", &MainWindow::UploadOneFrameRequested);
    emailImage_ = make("E-mail Image", &MainWindow::EmailImageRequested);
}

void MainWindow::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    connect(exit, &QAction::triggered, this, [this] {
        exiting_ = true;
        Q_EMIT ExitRequested();
    });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(refresh_);
    connect(view->addAction(QStringLiteral("&Event Log")), &QAction::triggered, this,
            &MainWindow::EventLogRequested);

    QMenu* video = menuBar()->addMenu(QStringLiteral("&Video"));
    video->addActions({source_, format_, display_, compression_});
    video->addSeparator();
    video->addAction(emailImage_);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->addAction(chromaKey_);
    connect(options->addAction(QStringLiteral("&HTML Publisher")), &QAction::triggered, this,
            &MainWindow::HtmlPublisherRequested);
    options->addAction(motionSettings_);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("Tip of the Day")), &QAction::triggered, this,
            &MainWindow::TipsRequested);
    help->addSeparator();
    connect(help->addAction(QStringLiteral("&About")), &QAction::triggered, this,
            &MainWindow::AboutRequested);
}

void MainWindow::CreateToolBar()
{
    QToolBar* tools = addToolBar(QStringLiteral("Toolbar"));
    tools->setObjectName(QStringLiteral("toolbar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({connect_, preview_, refresh_, emailImage_});
    tools->addSeparator();
    tools->addActions({publishing_, uploadOne_});
    tools->addSeparator();
    tools->addActions({chromaKey_, motionToggle_, motionSettings_});
}

void MainWindow::ShowCaptureState(bool connected, int previewMode, bool hasSource,
                                  bool hasFormat, bool hasDisplay)
{
    connect_->setChecked(connected);
    preview_->setEnabled(connected);
    preview_->setChecked(connected && previewMode == 1);
    source_->setEnabled(connected && hasSource);
    format_->setEnabled(connected && hasFormat);
    display_->setEnabled(connected && hasDisplay);
}

void MainWindow::ShowMotionEnabled(bool enabled)
{
    motionToggle_->setChecked(enabled);
}

void MainWindow::ShowPublishing(bool on)
{
    publishing_->setChecked(on);
    trayPublishing_->setChecked(on);
}

bool MainWindow::PublishingShown() const
{
    return publishing_->isChecked();
}

void MainWindow::CreateTrayIcon()
{
    tray_ = new QSystemTrayIcon(TrayIconImage(TrayImage::Application), this);
    tray_->setToolTip(QStringLiteral("Orvello Stillwave"));
    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("&About")), &QAction::triggered, this,
            &MainWindow::AboutRequested);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("E-&mail Image")), &QAction::triggered, this,
            &MainWindow::EmailImageRequested);
    menu->addSeparator();
    menu->addAction(trayPublishing_);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("&Exit")), &QAction::triggered, this, [this] {
        exiting_ = true;
        Q_EMIT ExitRequested();
    });
    tray_->setContextMenu(menu);
    // A desktop without a tray simply has no icon; nothing depends on it being shown.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();
}

void MainWindow::SetTrayImage(TrayImage image)
{
    tray_->setIcon(TrayIconImage(image));
}

void MainWindow::CreateStatusBar()
{
    statusBar()->showMessage(QStringLiteral("Ready"));
    statusPane_ = new QLabel;
    statusPane_->setObjectName(QStringLiteral("statusPane"));
    statusPane_->setMinimumWidth(160);
    statusBar()->addPermanentWidget(statusPane_);
    SetStatusText(QStringLiteral("Idle"));
}

void MainWindow::SetStatusText(const QString& text)
{
    statusPane_->setText(text);
}

QString MainWindow::StatusText() const
{
    return statusPane_->text();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    Q_EMIT Closing();
    event->accept();
}

}  // namespace stillwave

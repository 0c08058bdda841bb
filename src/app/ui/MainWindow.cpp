#include "app/ui/MainWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

namespace stillwave {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Orvello Stillwave"));
    setWindowIcon(QIcon(QStringLiteral(":/images/stillwave-64.png")));

    // Stands where the video view will be: the picture area, dark until frames arrive.
    auto* video = new QLabel(QStringLiteral("No video"));
    video->setObjectName(QStringLiteral("videoArea"));
    video->setAlignment(Qt::AlignCenter);
    video->setAutoFillBackground(true);
    QPalette palette = video->palette();
    palette.setColor(QPalette::Window, QColor(32, 32, 32));
    palette.setColor(QPalette::WindowText, QColor(160, 160, 160));
    video->setPalette(palette);
    video->setMinimumSize(320, 240);
    setCentralWidget(video);

    CreateMenus();
    CreateStatusBar();
    resize(660, 560);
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
    connect(view->addAction(QStringLiteral("&Event Log")), &QAction::triggered, this,
            &MainWindow::EventLogRequested);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("Tip of the Day")), &QAction::triggered, this,
            &MainWindow::TipsRequested);
    help->addSeparator();
    connect(help->addAction(QStringLiteral("&About")), &QAction::triggered, this,
            &MainWindow::AboutRequested);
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

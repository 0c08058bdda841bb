#pragma once

#include <QMainWindow>

class QLabel;

namespace stillwave {

// The main window: menus, status bar and (later) tool bars around the video view. It only routes
// commands; whoever owns the program's parts connects to its signals and does the work.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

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
    // Emitted while the window closes, before it is hidden: the moment to save its placement.
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreateStatusBar();

    QLabel* statusPane_ = nullptr;
    bool exiting_ = false;
};

}  // namespace stillwave

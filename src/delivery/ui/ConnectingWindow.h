#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "delivery/DialupWindow.h"
#include "platform/CallRelay.h"

class QLineEdit;

namespace stillwave {

// "Connecting...": the state of a dial in a read-only line, and Cancel. Cancel (and closing the
// window) calls the cancel handler, and the worker's end then destroys the window; without a
// handler Cancel just closes it.
class ConnectingDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectingDialog(std::function<void()> cancel, QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const;

    void reject() override;

private:
    std::function<void()> cancel_;
    QLineEdit* state_;
};

// The dial-up worker's window: each call from the worker's thread is queued to the
// user-interface thread, where one ConnectingDialog at a time lives. Open it centred: the
// window keeps no placement of its own.
class ConnectingWindow : public DialupWindow {
public:
    // Made on the user-interface thread. The dialogs are top-level windows over `parent`.
    explicit ConnectingWindow(QWidget* parent = nullptr);
    ~ConnectingWindow() override;

    void Open(std::function<void()> cancel) override;
    void Show() override;
    void ShowText(const std::string& text) override;
    void Close() override;

    // The dialog of the current attempt, or null. User-interface thread only.
    ConnectingDialog* Dialog() const;

private:
    struct State;  // the dialog, reached only on the user-interface thread

    template <typename Call>
    void Queue(Call call);

    std::shared_ptr<State> state_;
    CallRelay* courier_;  // on the user-interface thread; the queued calls run in its context
};

}  // namespace stillwave

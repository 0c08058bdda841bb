#include "delivery/ui/ConnectingWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <utility>

namespace stillwave {

ConnectingDialog::ConnectingDialog(std::function<void()> cancel, QWidget* parent)
    : QDialog(parent), cancel_(std::move(cancel)), state_(new QLineEdit)
{
    setWindowTitle(QStringLiteral("Connecting..."));
    state_->setObjectName(QStringLiteral("state"));
    state_->setReadOnly(true);
    state_->setText(QStringLiteral("Initializing..."));
    state_->setMinimumWidth(260);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"));
    cancelButton->setObjectName(QStringLiteral("cancel"));
    connect(cancelButton, &QPushButton::clicked, this, &ConnectingDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(state_);
    layout->addWidget(cancelButton);
}

void ConnectingDialog::SetText(const QString& text)
{
    state_->setText(text);
}

QString ConnectingDialog::Text() const
{
    return state_->text();
}

void ConnectingDialog::reject()
{
    // With a worker, the worker's end closes the window; it stays up to show that happening.
    if (cancel_)
        cancel_();
    else
        QDialog::reject();
}

struct ConnectingWindow::State {
    QPointer<QWidget> parent;
    QPointer<ConnectingDialog> dialog;

    void Destroy()
    {
        delete dialog.data();
        dialog.clear();
    }
};

ConnectingWindow::ConnectingWindow(QWidget* parent)
    : state_(std::make_shared<State>()), courier_(new CallRelay)
{
    state_->parent = parent;
}

ConnectingWindow::~ConnectingWindow()
{
    if (courier_->thread() == QThread::currentThread()) {
        state_->Destroy();
        delete courier_;  // takes the calls still queued with it
        return;
    }
    Queue([](State& state) { state.Destroy(); });
    courier_->deleteLater();
}

template <typename Call>
void ConnectingWindow::Queue(Call call)
{
    // The call holds the state, never this object, which the worker may destroy meanwhile.
    courier_->Post([state = state_, call = std::move(call)] { call(*state); });
}

void ConnectingWindow::Open(std::function<void()> cancel)
{
    Queue([cancel = std::move(cancel)](State& state) {
        state.Destroy();
        state.dialog = new ConnectingDialog(cancel, state.parent);
    });
}

void ConnectingWindow::Show()
{
    Queue([](State& state) {
        ConnectingDialog* dialog = state.dialog;
        if (dialog == nullptr)
            return;
        dialog->adjustSize();
        const QWidget* over = state.parent;
        const QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
        const QRect area = over != nullptr     ? over->frameGeometry()
                           : screen != nullptr ? screen->availableGeometry()
                                               : QRect();
        if (area.isValid())
            dialog->move(area.center() - dialog->rect().center());
        dialog->show();
    });
}

void ConnectingWindow::ShowText(const std::string& text)
{
    Queue([text = QString::fromStdString(text)](State& state) {
        if (state.dialog != nullptr)
            state.dialog->SetText(text);
    });
}

void ConnectingWindow::Close()
{
    Queue([](State& state) { state.Destroy(); });
}

ConnectingDialog* ConnectingWindow::Dialog() const
{
    return state_->dialog;
}

}  // namespace stillwave

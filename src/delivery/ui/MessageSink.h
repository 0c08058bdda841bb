#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace stillwave {

// Shows a message to the user; tests replace it to read what would have been shown.
using MessageSink =
    std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

// A message box over `parent`.
MessageSink MessageBoxSink(QWidget* parent);

}  // namespace stillwave

#pragma once

#include "imaging/ImageFiles.h"

#include <QString>
#include <QStringList>

#include <span>

class QWidget;

namespace stillwave {

// A filter pair in the form Qt's file dialogs read: patterns separated by blanks inside the
// parentheses ("Windows Bitmap (*.bmp *.dib)"); "All Files" matches every name.
QString QtNameFilter(const FileFilter& filter);
QStringList QtNameFilters(std::span<const FileFilter> filters);

// Asks for a picture file to write, with the saving filters and the default extension "jpg".
// Empty when cancelled.
QString AskSaveImageFileName(QWidget* parent, const QString& title,
                             const QString& startIn = QString());
// Asks for a picture file to read ("Image File"). Empty when cancelled.
QString AskOpenImageFileName(QWidget* parent, const QString& startIn = QString());

}  // namespace stillwave

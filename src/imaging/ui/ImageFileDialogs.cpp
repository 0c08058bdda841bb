#include "imaging/ui/ImageFileDialogs.h"

#include <QFileDialog>
#include <QPointer>

namespace stillwave {

QString QtNameFilter(const FileFilter& filter)
{
    QString description = QString::fromLatin1(filter.description);
    const qsizetype open = description.indexOf(QLatin1String(" ("));
    if (open >= 0)
        description.truncate(open);
    if (!filter.patterns)
        return description + QStringLiteral(" (*)");
    QString patterns = QString::fromLatin1(filter.patterns);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

QStringList QtNameFilters(std::span<const FileFilter> filters)
{
    QStringList list;
    for (const FileFilter& filter : filters)
        list << QtNameFilter(filter);
    return list;
}

QString AskSaveImageFileName(QWidget* parent, const QString& title, const QString& startIn)
{
    QFileDialog dialog(parent, title, startIn);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(QtNameFilters(SaveImageFilters()));
    dialog.setDefaultSuffix(QString::fromLatin1(kDefaultImageExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString AskOpenImageFileName(QWidget* parent, const QString& startIn)
{
    // On the heap: a parent dropped while the dialog runs its own event loop takes it along.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("Image File"), startIn);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(QtNameFilters(OpenImageFilters()));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return QString();
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    if (!accepted || chosen.isEmpty())
        return QString();
    return chosen.constFirst();
}

}  // namespace stillwave

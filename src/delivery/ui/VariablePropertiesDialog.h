#pragma once

#include <QDialog>

class QLineEdit;

namespace stillwave {

// "Variable Properties": a variable's name and value. Editing an existing variable shows its
// name read-only; a new one has both boxes open. The value is at most 1023 characters.
class VariablePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    VariablePropertiesDialog(const QString& name, const QString& value, bool nameEditable,
                             QWidget* parent = nullptr);

    QString Name() const;
    QString Value() const;

private:
    QLineEdit* name_;
    QLineEdit* value_;
};

}  // namespace stillwave

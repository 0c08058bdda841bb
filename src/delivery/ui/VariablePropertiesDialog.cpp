/*
 * Builds a two-box form with OK and Cancel and leaves storing the result to its caller, which
 * reads Name() and Value() after the dialog is accepted.
 */
#include "delivery/ui/VariablePropertiesDialog.h"

#include "delivery/PublisherVariables.h"
#include "net/NamedValueList.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace stillwave {

VariablePropertiesDialog::VariablePropertiesDialog(const QString& name, const QString& value,
                                                   bool nameEditable, QWidget* parent)
    : QDialog(parent), name_(new QLineEdit(name)), value_(new QLineEdit(value))
{
    setWindowTitle(QStringLiteral("Variable Properties"));
    name_->setObjectName(QStringLiteral("name"));
    name_->setReadOnly(!nameEditable);
    name_->setMaxLength(static_cast<int>(NamedValueList::kMaxNameLength));
    value_->setObjectName(QStringLiteral("value"));
    // Qt also cuts text already in the box to this length, so an overlong initial value is
    // shortened here.
    value_->setMaxLength(static_cast<int>(kMaxVariableValueLength));
    value_->setMinimumWidth(280);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), name_);
    form->addRow(QStringLiteral("Value"), value_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // The boxes were created without a parent; nesting the form in the dialog's own layout makes
    // the dialog own and delete them.
    layout->addLayout(form);
    layout->addWidget(buttons);
    (nameEditable ? name_ : value_)->setFocus();
}

QString VariablePropertiesDialog::Name() const
{
    return name_->text();
}

QString VariablePropertiesDialog::Value() const
{
    // Repeats the box's limit, so the bound holds for the caller whatever the widget does.
    return value_->text().left(static_cast<int>(kMaxVariableValueLength));
}

}  // namespace stillwave

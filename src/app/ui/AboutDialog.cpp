#include "app/ui/AboutDialog.h"

#include "BuildConfig.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace stillwave {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Orvello Stillwave"));
    auto* icon = new QLabel;
    icon->setPixmap(QPixmap(QStringLiteral(":/images/stillwave-64.png")));
    icon->setAlignment(Qt::AlignTop);

    auto* text = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("Orvello Stillwave ") + QLatin1String(build::kVersion));
    name->setObjectName(QStringLiteral("versionLine"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    text->addWidget(name);
    text->addWidget(new QLabel(QStringLiteral("Publishes your camera's picture on the web.")));
    text->addWidget(new QLabel(QStringLiteral("Copyright \u00A9 2026 Orvello")));
    text->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace stillwave

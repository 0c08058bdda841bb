#include "app/ui/TipDialog.h"

#include "platform/UserStore.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QFrame* TipPanel(QLabel* tip)
{
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);

    auto* bulb = new QLabel;
    bulb->setPixmap(QPixmap(QStringLiteral(":/images/lightbulb.png")));
    bulb->setAlignment(Qt::AlignTop);

    auto* heading = new QLabel(QStringLiteral("Did you know..."));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    heading->setFont(font);

    tip->setWordWrap(true);
    tip->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    tip->setMinimumSize(320, 90);

    auto* text = new QVBoxLayout;
    text->addWidget(heading);
    text->addWidget(tip, 1);
    auto* layout = new QHBoxLayout(panel);
    layout->addWidget(bulb);
    layout->addLayout(text, 1);
    return panel;
}

}  // namespace

TipDialog::TipDialog(UserStore& store, std::string_view tips, QWidget* parent)
    : QDialog(parent),
      store_(store),
      cursor_(tips, store.GetNumber(kTipSection, kTipFilePos, 0)),
      tip_(new QLabel),
      showAtStartUp_(new QCheckBox(QStringLiteral("&Show Tips on StartUp"))),
      next_(new QPushButton(QStringLiteral("&Next Tip")))
{
    setWindowTitle(QStringLiteral("Tip of the Day"));
    tip_->setObjectName(QStringLiteral("tipText"));
    showAtStartUp_->setChecked(ShowAtStartUp(store));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setDefault(true);
    next_->setEnabled(cursor_.HasText());
    connect(next_, &QPushButton::clicked, this, &TipDialog::ShowNextTip);
    connect(close, &QPushButton::clicked, this, &TipDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showAtStartUp_);
    buttons->addStretch();
    buttons->addWidget(next_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TipPanel(tip_), 1);
    layout->addLayout(buttons);

    if (cursor_.HasText())
        ShowNextTip();
}

TipDialog::~TipDialog()
{
    store_.SetNumber(kTipSection, kTipFilePos, static_cast<long long>(cursor_.Offset()));
    store_.Sync();
}

bool TipDialog::ShowAtStartUp(const UserStore& store)
{
    return store.GetNumber(kTipSection, kTipStartUp, 0) == 0;
}

QString TipDialog::CurrentTip() const
{
    return tip_->text();
}

void TipDialog::ShowNextTip()
{
    tip_->setText(QString::fromLatin1(cursor_.Next()));
}

void TipDialog::accept()
{
    store_.SetNumber(kTipSection, kTipStartUp, showAtStartUp_->isChecked() ? 0 : 1);
    QDialog::accept();
}

}  // namespace stillwave

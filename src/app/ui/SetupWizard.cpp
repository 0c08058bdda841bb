#include "app/ui/SetupWizard.h"

#include "config/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

// The step's title across the top: large and bold, over a grey shadow.
class TitleBand : public QLabel {
public:
    TitleBand()
    {
        QFont big = font();
        big.setBold(true);
        big.setPointSize(18);
        setFont(big);
        setMinimumHeight(QFontMetrics(big).height() + 2 * kMargin);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = rect().adjusted(kMargin, 0, -kMargin, 0);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        painter.setPen(QColor(128, 128, 128));
        painter.drawText(area.translated(kShadowOffset, kShadowOffset), flags, text());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, flags, text());
    }

private:
    static constexpr int kMargin = 8;
    static constexpr int kShadowOffset = 2;
};

}  // namespace

SetupWizard::SetupWizard(ConfigTree& tree, std::vector<WizardStep> steps, QString helpFolder,
                         UrlOpener opener, QWidget* parent)
    : QDialog(parent),
      tree_(tree),
      steps_(std::move(steps)),
      helpFolder_(std::move(helpFolder)),
      opener_(std::move(opener)),
      band_(new TitleBand),
      pageArea_(new QWidget),
      pageLayout_(new QVBoxLayout(pageArea_)),
      help_(new QPushButton(QStringLiteral("Help"))),
      back_(new QPushButton(QStringLiteral("< Back"))),
      next_(new QPushButton(QStringLiteral("Next >"))),
      close_(new QPushButton(QStringLiteral("Exit")))
{
    if (steps_.size() > static_cast<std::size_t>(kMaxSteps))
        steps_.resize(kMaxSteps);
    setWindowTitle(QStringLiteral("E-Z Setup"));
    band_->setObjectName(QStringLiteral("titleBand"));
    help_->setObjectName(QStringLiteral("help"));
    back_->setObjectName(QStringLiteral("back"));
    next_->setObjectName(QStringLiteral("next"));
    close_->setObjectName(QStringLiteral("close"));
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    pageArea_->setMinimumSize(500, 320);

    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help_);
    buttons->addStretch();
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    buttons->addSpacing(12);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(band_);
    layout->addWidget(pageArea_, 1);
    layout->addWidget(rule);
    layout->addLayout(buttons);

    connect(help_, &QPushButton::clicked, this, &SetupWizard::Help);
    connect(back_, &QPushButton::clicked, this, &SetupWizard::Back);
    connect(next_, &QPushButton::clicked, this, &SetupWizard::Next);
    connect(close_, &QPushButton::clicked, this, &SetupWizard::CloseWizard);
    if (!steps_.empty())
        ShowStep(0);
    else
        UpdateButtons();
}

SetupWizard::~SetupWizard()
{
    delete page_;
}

QString SetupWizard::Title() const
{
    return band_->text();
}

void SetupWizard::Next()
{
    if (current_ + 1 < static_cast<int>(steps_.size()) && LeavePage(Leave::Forward))
        ShowStep(current_ + 1);
}

void SetupWizard::Back()
{
    if (current_ > 0 && LeavePage(Leave::Backward))
        ShowStep(current_ - 1);
}

void SetupWizard::Help()
{
    if (!helpFile_.isEmpty() && opener_)
        opener_(QUrl::fromLocalFile(QDir(helpFolder_).filePath(helpFile_)));
}

bool SetupWizard::LeavePage(Leave how)
{
    if (!page_)
        return true;
    if (how == Leave::Forward || how == Leave::Backward) {
        const WizardMove move = how == Leave::Forward ? WizardMove::Forward : WizardMove::Backward;
        if (page_->KeepOnLeave(move))
            return false;
        if (how == Leave::Forward) {
            Settings settings(tree_);
            page_->Apply(settings);
        } else {
            page_->Cancel();
        }
    }
    // At once, not later: the page's widgets must not take the keys meant for the next page.
    delete page_;
    return true;
}

void SetupWizard::ShowStep(int step)
{
    current_ = step;
    const WizardStep& shown = steps_[static_cast<std::size_t>(step)];
    band_->setText(shown.title);
    UpdateButtons();
    ShowHelp(shown.helpFile);
    WizardPage* page = shown.create ? shown.create() : nullptr;
    if (!page)
        page = new WizardPage;
    page_ = page;
    pageLayout_->addWidget(page);
    // Wrapped help texts need more height than the layout's minimum tells; a step never shows
    // cut short, and the window does not jump back and forth between steps.
    if (isVisible())
        resize(size().expandedTo(sizeHint()));
    // Queued to the page: the page that asked is not destroyed under its own feet, and a request
    // still on its way when the page goes is dropped with it.
    connect(page, &WizardPage::MoveRequested, page,
            [this](WizardMove move) { OnPageMove(move); }, Qt::QueuedConnection);
    connect(page, &WizardPage::ButtonEnableRequested, this, &SetupWizard::OnButtonEnable);
    connect(page, &WizardPage::HelpFileRequested, this, &SetupWizard::ShowHelp);
    page->show();
    FocusPage();
}

void SetupWizard::UpdateButtons()
{
    const bool later = current_ + 1 < static_cast<int>(steps_.size());
    next_->setEnabled(later);
    back_->setEnabled(current_ > 0);
    close_->setEnabled(true);
    close_->setText(later ? QStringLiteral("Exit") : QStringLiteral("Finish"));
    // Enter goes on to the next step, and on the last step finishes.
    next_->setDefault(later);
    close_->setDefault(!later);
}

void SetupWizard::ShowHelp(const QString& fileName)
{
    helpFile_ = fileName;
    help_->setVisible(!fileName.isEmpty());
    help_->setEnabled(!fileName.isEmpty() &&
                      QFileInfo(QDir(helpFolder_).filePath(fileName)).isFile());
}

void SetupWizard::FocusPage()
{
    // The page's first control in tab order takes the keys, so the wizard can be walked with
    // the keyboard; a page without one leaves them to the button that goes on.
    for (QWidget* widget = page_->nextInFocusChain(); widget && widget != page_;
         widget = widget->nextInFocusChain()) {
        if (page_->isAncestorOf(widget) && widget->isEnabled() &&
            widget->isVisibleTo(this) && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    (next_->isEnabled() ? next_ : close_)->setFocus(Qt::TabFocusReason);
}

void SetupWizard::OnPageMove(WizardMove move)
{
    const int step = current_ + (move == WizardMove::Forward ? 1 : -1);
    if (step < 0 || step >= static_cast<int>(steps_.size()))
        return;
    LeavePage(Leave::Quietly);
    ShowStep(step);
}

void SetupWizard::OnButtonEnable(WizardButton button, bool enabled)
{
    switch (button) {
    case WizardButton::Back: back_->setEnabled(enabled); break;
    case WizardButton::Next: next_->setEnabled(enabled); break;
    case WizardButton::Finish: close_->setEnabled(enabled); break;
    }
}

void SetupWizard::CloseWizard()
{
    // Neither applies the page showing: what the user passed with "Next >" has been applied.
    LeavePage(Leave::Quietly);
    if (current_ + 1 < static_cast<int>(steps_.size()))
        reject();  // "Exit"
    else
        accept();  // "Finish"
}

}  // namespace stillwave

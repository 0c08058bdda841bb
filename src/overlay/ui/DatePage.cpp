#include "overlay/ui/PropertyPage.h"

#include "overlay/ElementEdits.h"
#include "overlay/OverlayRenderer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace stillwave {
namespace {

class DatePage : public PropertyPage {
public:
    DatePage(PageServices& services, QWidget* parent) : PropertyPage(services, parent)
    {
        auto* layout = new QFormLayout(this);
        local_ = new QRadioButton(tr("Local"), this);
        gmt_ = new QRadioButton(tr("GMT"), this);
        layout->addRow(tr("GMT"), Pair(local_, gmt_));
        format_ = new QComboBox(this);
        format_->setObjectName(QStringLiteral("dateFormat"));
        for (const DateStyle& style : DateStyles())
            format_->addItem(tr(style.label));
        layout->addRow(tr("Format"), format_);
        separator_ = new QLineEdit(this);
        separator_->setObjectName(QStringLiteral("dateSeparator"));
        separator_->setMaxLength(static_cast<int>(TextField::kSize - 1));
        layout->addRow(tr("Date Separator"), separator_);
        digital_ = new QRadioButton(tr("Digital"), this);
        calendar_ = new QRadioButton(tr("Analog"), this);
        layout->addRow(tr("Style"), Pair(digital_, calendar_));

        BindBitChoice(*gmt_, *local_, &OverlayElement::F1, overlay_option::OPT_GMT);
        BindBitChoice(*calendar_, *digital_, &OverlayElement::F1, overlay_option::DATE_CALENDAR);
        connect(format_, &QComboBox::activated, this, [this](int row) {
            if (row < 0 || static_cast<std::size_t>(row) >= DateStyles().size())
                return;
            TextChanged([row](OverlayElement& element) {
                ApplyDateStyle(element, DateStyles()[static_cast<std::size_t>(row)]);
            });
            if (const OverlayElement* element = services_.Element())
                separator_->setText(QString::fromUtf8(element->Extra.View()));
        });
        connect(separator_, &QLineEdit::textEdited, this, [this](const QString& text) {
            const QByteArray bytes = text.toUtf8();
            TextChanged([&bytes](OverlayElement& element) {
                element.Extra.Set(CutToField(bytes.toStdString()));
            });
        });
    }

    void Refresh() override
    {
        const OverlayElement* element = services_.Element();
        if (!element)
            return;
        if (const auto row = DateStyleIndex(element->F1))
            format_->setCurrentIndex(static_cast<int>(*row));
        const bool gmt = (element->F1 & overlay_option::OPT_GMT) != 0;
        gmt_->setChecked(gmt);
        local_->setChecked(!gmt);
        const bool calendar = (element->F1 & overlay_option::DATE_CALENDAR) != 0;
        calendar_->setChecked(calendar);
        digital_->setChecked(!calendar);
        separator_->setText(QString::fromUtf8(element->Extra.View()));
    }

private:
    QWidget* Pair(QRadioButton* first, QRadioButton* second)
    {
        auto* holder = new QWidget(this);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(first);
        row->addWidget(second);
        auto* group = new QButtonGroup(holder);
        group->addButton(first);
        group->addButton(second);
        return holder;
    }

    // The drawing pass writes the date text in its new form; only then can the box be fitted
    // to it, and a box that grew is drawn once more.
    void TextChanged(const std::function<void(OverlayElement&)>& change)
    {
        Change(change);
        if (OverlayElement* element = services_.Element(); element && FitText(*element))
            services_.Recompose();
    }

    QRadioButton* local_;
    QRadioButton* gmt_;
    QComboBox* format_;
    QLineEdit* separator_;
    QRadioButton* digital_;
    QRadioButton* calendar_;
};

}  // namespace

PropertyPage* CreateDatePage(PageServices& services, QWidget* parent)
{
    return new DatePage(services, parent);
}

}  // namespace stillwave

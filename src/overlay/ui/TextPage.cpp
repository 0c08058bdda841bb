#include "overlay/ui/PropertyPage.h"

#include "overlay/ElementEdits.h"
#include "overlay/OverlayRenderer.h"
#include "overlay/ui/ColorSwatch.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace stillwave {
namespace {

constexpr std::int32_t kMinInt32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

// The multi-line edit shows line breaks as "\n"; elements keep them as "\r\n", as typing into the
// video window makes them.
QString ShownText(std::string_view data)
{
    return QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string StoredText(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QStringLiteral("\n"), QStringLiteral("\r\n"))
        .toUtf8()
        .toStdString();
}

class TextPage : public PropertyPage {
public:
    TextPage(PageServices& services, QWidget* parent) : PropertyPage(services, parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* fontRow = new QHBoxLayout;
        auto* font = new QPushButton(tr("Font"), this);
        fontName_ = new QLabel(this);
        fontName_->setObjectName(QStringLiteral("fontName"));
        fontRow->addWidget(font);
        fontRow->addWidget(fontName_, 1);
        layout->addLayout(fontRow);
        swatch_ = AddColorButton(*layout, tr("Color"), &OverlayElement::Color);
        auto* charmap = new QPushButton(tr("Charmap"), this);
        charmap->setEnabled(static_cast<bool>(services_.characterMap));
        layout->addWidget(charmap);

        auto* numbers = new QFormLayout;
        width_ = AddNumber(*numbers, "Width", "fontWidth");
        rotation_ = AddNumber(*numbers, "Rotation (.1 deg)", "rotation");
        shadow_ = AddNumber(*numbers, "Shadow", "shadow");
        layout->addLayout(numbers);
        layout->addWidget(new QLabel(tr("Text"), this));
        text_ = new QPlainTextEdit(this);
        text_->setObjectName(QStringLiteral("text"));
        layout->addWidget(text_, 1);

        connect(font, &QPushButton::clicked, this, [this] { ChooseFont(); });
        connect(charmap, &QPushButton::clicked, this, [this] { services_.characterMap(); });
        connect(width_, &QLineEdit::textEdited, this, [this](const QString& text) {
            Change([&](OverlayElement& element) {
                element.Font.width = Bounded(*width_, text, -kMaxFontSize, kMaxFontSize);
            });
        });
        connect(rotation_, &QLineEdit::textEdited, this, [this](const QString& text) {
            Change([&](OverlayElement& element) {
                element.Font.escapement = Bounded(*rotation_, text, kMinInt32, kMaxInt32);
            });
        });
        connect(shadow_, &QLineEdit::textEdited, this, [this](const QString& text) {
            Change([&](OverlayElement& element) {
                element.Shadow = Bounded(*shadow_, text, -kMaxShadow, kMaxShadow);
            });
        });
        connect(text_, &QPlainTextEdit::textChanged, this, [this] {
            if (loading_)
                return;
            const std::string stored = StoredText(text_->toPlainText());
            Change([&](OverlayElement& element) {
                element.Data.Set(CutToField(stored));
                FitText(element);
            });
        });
    }

    void Refresh() override
    {
        const OverlayElement* element = services_.Element();
        if (!element)
            return;
        width_->setText(QString::number(element->Font.width));
        rotation_->setText(QString::number(element->Font.escapement));
        shadow_->setText(QString::number(element->Shadow));
        ShowFont(*element);
        loading_ = true;
        const QString shown = ShownText(element->Data.View());
        if (text_->toPlainText() != shown)
            text_->setPlainText(shown);
        loading_ = false;
        text_->setEnabled(element->Kind() == ElementType::Text);
    }

private:
    QLineEdit* AddNumber(QFormLayout& form, const char* label, const char* name)
    {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        form.addRow(tr(label), edit);
        return edit;
    }

    // The typed number held to the field's range; an entry beyond it shows the bound it became.
    static std::int32_t Bounded(QLineEdit& edit, const QString& text, std::int32_t low,
                                std::int32_t high)
    {
        bool clamped = false;
        const std::int32_t value = BoundTo(ReadDecimal(text.toStdString()), low, high, &clamped);
        if (clamped)
            edit.setText(QString::number(value));
        return value;
    }

    void ShowFont(const OverlayElement& element)
    {
        fontName_->setText(QStringLiteral("   ") +
                           QString::fromUtf8(element.Font.FaceName().data(),
                                             static_cast<qsizetype>(element.Font.FaceName().size())));
        swatch_->SetColor(element.Color);
    }

    void ChooseFont()
    {
        OverlayElement* element = services_.Element();
        if (!element || !services_.chooseFont)
            return;
        const std::optional<FontChoice> chosen =
            services_.chooseFont(this, element->Font, element->Color);
        if (!chosen || !services_.Element())
            return;
        const std::int32_t escapement = element->Font.escapement;
        element->Font = chosen->font;
        element->Font.escapement = escapement;
        // Black is what the chooser gives when no colour was picked, so it keeps the colour.
        if (chosen->color != 0)
            element->Color = chosen->color;
        ShowFont(*element);
        services_.Recompose();
    }

    QLabel* fontName_;
    ColorSwatch* swatch_;
    QLineEdit* width_;
    QLineEdit* rotation_;
    QLineEdit* shadow_;
    QPlainTextEdit* text_;
    bool loading_ = false;
};

}  // namespace

PropertyPage* CreateTextPage(PageServices& services, QWidget* parent)
{
    return new TextPage(services, parent);
}

}  // namespace stillwave

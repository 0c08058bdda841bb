#include "overlay/ui/PropertyPage.h"

#include "config/Settings.h"
#include "overlay/OverlaySet.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace stillwave {
namespace {

// The row text of an element; nothing for kinds the list leaves out.
std::optional<QString> RowText(const OverlayElement& element)
{
    const std::string_view data = element.Data.View();
    switch (element.Kind()) {
    case ElementType::Text:
        return QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()));
    case ElementType::Time: return QStringLiteral("< Time >");
    case ElementType::Date: return QStringLiteral("< Date >");
    case ElementType::Rectangle: return QStringLiteral("< Rectangle >");
    case ElementType::Picture:
    case ElementType::Watermark: {
        // Older overlay files may still separate folders with "\".
        const std::size_t slash = data.find_last_of("\\/");
        const std::string_view name = slash == std::string_view::npos ? data : data.substr(slash + 1);
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    default: return std::nullopt;
    }
}

QIcon KindIcon(ElementType kind)
{
    switch (kind) {
    case ElementType::Text: return QIcon(QStringLiteral(":/icons/overlay-text.svg"));
    case ElementType::Time: return QIcon(QStringLiteral(":/icons/overlay-time.svg"));
    case ElementType::Date: return QIcon(QStringLiteral(":/icons/overlay-date.svg"));
    case ElementType::Rectangle: return QIcon(QStringLiteral(":/icons/overlay-rectangle.svg"));
    case ElementType::Picture: return QIcon(QStringLiteral(":/icons/overlay-picture.svg"));
    case ElementType::Watermark: return QIcon(QStringLiteral(":/icons/overlay-watermark.svg"));
    default: return {};
    }
}

// The elements from the top of the drawing order down, and the switch that keeps selection from
// reordering them.
class DrawingOrderPage : public PropertyPage {
public:
    DrawingOrderPage(PageServices& services, QWidget* parent) : PropertyPage(services, parent)
    {
        auto* layout = new QVBoxLayout(this);
        list_ = new QTreeWidget(this);
        list_->setObjectName(QStringLiteral("drawingOrder"));
        list_->setColumnCount(1);
        list_->setHeaderLabels({tr("Element")});
        list_->setRootIsDecorated(false);
        list_->setIconSize(QSize(16, 16));
        layout->addWidget(list_, 1);
        auto* buttons = new QHBoxLayout;
        auto* up = new QPushButton(tr("Move Up"), this);
        auto* down = new QPushButton(tr("Move Down"), this);
        fixed_ = new QCheckBox(tr("Fixed Order"), this);
        buttons->addWidget(up);
        buttons->addWidget(down);
        buttons->addStretch();
        buttons->addWidget(fixed_);
        layout->addLayout(buttons);

        connect(up, &QPushButton::clicked, this, [this] { Move(&OverlaySet::MoveUp); });
        connect(down, &QPushButton::clicked, this, [this] { Move(&OverlaySet::MoveDown); });
        connect(fixed_, &QCheckBox::clicked, this, [this](bool checked) {
            Settings(services_.tree).SetNumber(SettingId::FixedDrawingOrder, checked ? 1 : 0);
        });
        Refresh();
    }

    void Refresh() override
    {
        Fill();
        fixed_->setChecked(SettingsReader(services_.tree).Switch(SettingId::FixedDrawingOrder));
    }

private:
    static const OverlayElement* ElementOf(const QTreeWidgetItem* row)
    {
        return row ? reinterpret_cast<const OverlayElement*>(row->data(0, Qt::UserRole).value<quintptr>())
                   : nullptr;
    }

    void Fill()
    {
        const OverlayElement* remembered = ElementOf(list_->currentItem());
        list_->clear();
        const auto& elements = services_.set.Elements();
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
            const OverlayElement& element = **it;
            const std::optional<QString> text = RowText(element);
            if (!text)
                continue;
            auto* row = new QTreeWidgetItem(list_, {*text});
            row->setIcon(0, KindIcon(element.Kind()));
            row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&element)));
            if (&element == remembered) {
                list_->setCurrentItem(row);
                list_->setFocus();
            }
        }
    }

    // The row's element one step up or down; a row whose element has gone is only removed.
    void Move(bool (OverlaySet::*move)(const OverlayElement*))
    {
        QTreeWidgetItem* row = list_->currentItem();
        if (!row)
            return;
        const OverlayElement* element = ElementOf(row);
        if (!services_.set.Contains(element)) {
            delete row;
            return;
        }
        (services_.set.*move)(element);
        Fill();
        services_.Recompose();
    }

    QTreeWidget* list_;
    QCheckBox* fixed_;
};

}  // namespace

PropertyPage* CreateDrawingOrderPage(PageServices& services, QWidget* parent)
{
    return new DrawingOrderPage(services, parent);
}

}  // namespace stillwave

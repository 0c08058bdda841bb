#include "overlay/ui/PropertyPage.h"

#include "effects/EffectChain.h"
#include "overlay/ElementEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class ImagePage : public PropertyPage {
public:
    ImagePage(PageServices& services, QWidget* parent) : PropertyPage(services, parent)
    {
        auto* layout = new QVBoxLayout(this);
        files_ = new QComboBox(this);
        files_->setObjectName(QStringLiteral("pictureFiles"));
        layout->addWidget(files_);
        auto* form = new QFormLayout;
        auto* nameRow = new QHBoxLayout;
        fileName_ = new QLineEdit(this);
        fileName_->setObjectName(QStringLiteral("fileName"));
        fileName_->setMaxLength(static_cast<int>(TextField::kSize - 1));
        auto* browse = new QPushButton(tr("..."), this);
        nameRow->addWidget(fileName_, 1);
        nameRow->addWidget(browse);
        form->addRow(tr("Filename"), nameRow);
        translucency_ = new QLineEdit(this);
        translucency_->setObjectName(QStringLiteral("translucency"));
        form->addRow(tr("Translucency (0~100%)"), translucency_);
        layout->addLayout(form);
        realSize_ = new QCheckBox(tr("Real Size"), this);
        layout->addWidget(realSize_);
        effects_ = new QPushButton(tr("Image Effects"), this);
        effects_->setEnabled(static_cast<bool>(services_.imageEffects));
        layout->addWidget(effects_);
        layout->addStretch();

        BindBit(*realSize_, &OverlayElement::F1, overlay_option::IMAGE_REAL_SIZE);
        connect(translucency_, &QLineEdit::textEdited, this, [this] {
            Change([this](OverlayElement& element) {
                StoreTranslucency(*translucency_, element.Translucency);
            });
        });
        connect(files_, &QComboBox::activated, this, [this](int row) {
            const std::string choice = files_->itemText(row).toStdString();
            Change([&](OverlayElement& element) {
                if (auto data = DataForChosenPicture(element.Data.View(), choice))
                    element.Data.Set(CutToField(*data));
                fileName_->setText(ToQString(element.Data.View()));
            });
        });
        connect(fileName_, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (!text.isEmpty() && !QFileInfo::exists(text))
                return;
            const QByteArray bytes = text.toUtf8();
            Change([&](OverlayElement& element) {
                element.Data.Set(CutToField(bytes.toStdString()));
                FillList(element);
            });
        });
        connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
        connect(effects_, &QPushButton::clicked, this, [this] {
            OverlayElement* element = services_.Element();
            if (!element || !services_.imageEffects)
                return;
            if (!element->chain)
                element->chain = std::make_unique<EffectChain>();
            services_.imageEffects(*element);
        });
    }

    void Refresh() override
    {
        const OverlayElement* element = services_.Element();
        if (!element)
            return;
        fileName_->setText(ToQString(element->Data.View()));
        ShowTranslucency(*translucency_, element->Translucency);
        FillList(*element);
        realSize_->setChecked((element->F1 & overlay_option::IMAGE_REAL_SIZE) != 0);
        effects_->setEnabled(static_cast<bool>(services_.imageEffects));
    }

private:
    void FillList(const OverlayElement& element)
    {
        const PictureFolder listing =
            ListPictureFolder(element.Data.View(), services_.programFolder);
        const QSignalBlocker quiet(files_);
        files_->clear();
        for (const std::string& file : listing.files)
            files_->addItem(ToQString(file));
        files_->setCurrentIndex(listing.selected ? static_cast<int>(*listing.selected) : -1);
    }

    void Browse()
    {
        OverlayElement* element = services_.Element();
        if (!element || !services_.chooseFile)
            return;
        const std::optional<std::string> path =
            services_.chooseFile(this, std::string(element->Data.View()));
        if (!path)
            return;
        Change([&](OverlayElement& chosen) {
            chosen.Data.Set(CutToField(*path));
            fileName_->setText(ToQString(chosen.Data.View()));
            FillList(chosen);
        });
    }

    QComboBox* files_;
    QLineEdit* fileName_;
    QLineEdit* translucency_;
    QCheckBox* realSize_;
    QPushButton* effects_;
};

}  // namespace

PropertyPage* CreateImagePage(PageServices& services, QWidget* parent)
{
    return new ImagePage(services, parent);
}

}  // namespace stillwave

#include "effects/ui/EditParametersDialog.h"

#include "config/Settings.h"
#include "effects/Effect.h"
#include "effects/EffectEditing.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QString BoolText(bool on)
{
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

}  // namespace

EditParametersDialog::EditParametersDialog(ConfigTree& tree, Effect& effect,
                                           const EffectVariables& variables,
                                           std::function<void()> refresh, QWidget* parent)
    : QDialog(parent),
      tree_(tree),
      effect_(effect),
      variables_(variables),
      refresh_(std::move(refresh))
{
    setWindowTitle(QStringLiteral("Edit Parameters"));
    setModal(true);
    BuildControls();
    for (std::size_t i = 0; i < effect_.params.size(); ++i) {
        auto* row = new QTreeWidgetItem(params_);
        row->setText(0, QString::fromStdString(effect_.params[i].name));
        row->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    continuous_->setChecked(SettingsReader(tree_).Switch(SettingId::FxUpdateAlways));
    if (!effect_.params.empty())
        ShowParam(0);
}

void EditParametersDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    layout->addLayout(body);

    params_ = new QTreeWidget;
    params_->setObjectName(QStringLiteral("parameters"));
    params_->setColumnCount(1);
    params_->setHeaderLabels({QStringLiteral("Parameters")});
    params_->setRootIsDecorated(false);
    params_->setSelectionMode(QAbstractItemView::SingleSelection);
    params_->setMinimumWidth(140);
    params_->setMaximumHeight(160);
    connect(params_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            ShowParam(item->data(0, Qt::UserRole).toInt());
    });
    body->addWidget(params_);

    auto* controls = new QGridLayout;
    desc_ = new QLabel;
    desc_->setObjectName(QStringLiteral("desc"));
    controls->addWidget(desc_, 0, 0, 1, 2);

    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("valueSlider"));
    slider_->setRange(0, kParamSliderMax);
    slider_->setSingleStep(1);
    slider_->setPageStep(kSliderPageStep);
    slider_->setTracking(true);
    slider_->setMinimumWidth(200);
    // The action has placed the slider position but not yet the value: End is redirected here.
    connect(slider_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderToMaximum)
            slider_->setSliderPosition(kSliderEndPosition);
    });
    connect(slider_, &QAbstractSlider::valueChanged, this, [this](int position) {
        StoreFromSlider(position, !slider_->isSliderDown() || continuous_->isChecked());
    });
    // The end of a drag: the slider's own position, and the picture follows whatever the
    // continuous setting said while it moved.
    connect(slider_, &QAbstractSlider::sliderReleased, this,
            [this] { StoreFromSlider(slider_->value(), true); });
    controls->addWidget(slider_, 1, 0, 1, 2);

    value_ = new QLineEdit;
    value_->setObjectName(QStringLiteral("value"));
    value_->setMaximumWidth(100);
    connect(value_, &QLineEdit::textEdited, this, &EditParametersDialog::StoreTyped);
    // What was typed is left alone while typing; afterwards the edit shows what was kept.
    connect(value_, &QLineEdit::editingFinished, this, [this] {
        if (current_ >= 0 && value_->isEnabled())
            ShowStoredValue();
    });
    controls->addWidget(value_, 2, 0);

    boolBox_ = new QCheckBox;
    boolBox_->setObjectName(QStringLiteral("boolValue"));
    boolBox_->hide();
    connect(boolBox_, &QCheckBox::clicked, this, &EditParametersDialog::StoreBool);
    controls->addWidget(boolBox_, 2, 1);
    controls->setRowStretch(3, 1);
    body->addLayout(controls, 1);

    auto* bottom = new QHBoxLayout;
    continuous_ = new QCheckBox(QStringLiteral("Continuous Update (may be slow)"));
    continuous_->setObjectName(QStringLiteral("continuousUpdate"));
    bottom->addWidget(continuous_);
    bottom->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &EditParametersDialog::OnDone);
    bottom->addWidget(done);
    layout->addLayout(bottom);
}

void EditParametersDialog::ShowParam(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= effect_.params.size())
        return;
    current_ = index;
    if (QTreeWidgetItem* row = params_->topLevelItem(index); row && params_->currentItem() != row) {
        const QSignalBlocker quiet(params_);
        params_->setCurrentItem(row);
    }
    const EffectParam& param = effect_.params[static_cast<std::size_t>(index)];
    desc_->setText(QString::fromStdString(param.name));
    const bool isBool = param.type == ParamType::Bool;
    boolBox_->setVisible(isBool);
    slider_->setVisible(!isBool);
    value_->setEnabled(!isBool);
    if (isBool) {
        const bool on = ParamValue(effect_, current_) != 0.0;
        boolBox_->setText(QString::fromStdString(param.name));
        boolBox_->setChecked(on);
        value_->setText(BoolText(on));
        return;
    }
    ShowStoredValue();
    PlaceSlider();
}

ParamRange EditParametersDialog::CurrentRange() const
{
    return ParamRangeOf(effect_, static_cast<std::size_t>(current_), variables_);
}

void EditParametersDialog::StoreFromSlider(int position, bool refresh)
{
    if (current_ < 0)
        return;
    const ParamRange range = CurrentRange();
    if (range.IsEmpty())
        return;  // a disabled slider stands for no value
    SetParamValue(effect_, static_cast<std::size_t>(current_), range.ValueAt(position));
    ShowStoredValue();
    if (refresh)
        Refresh();
}

void EditParametersDialog::StoreTyped(const QString& text)
{
    if (current_ < 0)
        return;
    // Whatever is typed stays within the range the descriptor allows.
    const double typed = ParseParamNumber(text.toStdString());
    SetParamValue(effect_, static_cast<std::size_t>(current_), CurrentRange().Bound(typed));
    PlaceSlider();
    Refresh();
}

void EditParametersDialog::StoreBool(bool on)
{
    if (current_ < 0)
        return;
    SetParamValue(effect_, static_cast<std::size_t>(current_), on ? 1.0 : 0.0);
    value_->setText(BoolText(on));
    Refresh();
}

void EditParametersDialog::ShowStoredValue()
{
    value_->setText(QString::fromStdString(
        FormatParamValue(ParamValue(effect_, static_cast<std::size_t>(current_)))));
}

void EditParametersDialog::PlaceSlider()
{
    const ParamRange range = CurrentRange();
    const QSignalBlocker quiet(slider_);
    slider_->setEnabled(!range.IsEmpty());
    slider_->setValue(
        range.SliderPosition(ParamValue(effect_, static_cast<std::size_t>(current_))));
}

void EditParametersDialog::Refresh()
{
    if (refresh_)
        refresh_();
}

void EditParametersDialog::OnDone()
{
    Settings(tree_).SetNumber(SettingId::FxUpdateAlways, continuous_->isChecked() ? 1 : 0);
    accept();
}

}  // namespace stillwave

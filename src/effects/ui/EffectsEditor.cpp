#include "effects/ui/EffectsEditor.h"

#include "config/Placement.h"
#include "config/Settings.h"
#include "config/ui/EditorControls.h"
#include "config/ui/WindowPlacement.h"
#include "effects/EffectChain.h"
#include "effects/EffectEditing.h"
#include "effects/ui/EditParametersDialog.h"
#include "effects/ui/EffectIcons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace stillwave {
namespace {

constexpr int kNoEffect = 0;  // the type a category item carries

QPushButton* MakeButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

EffectsEditor::EffectsEditor(ConfigTree& tree, QWidget* parent)
    : QDialog(parent), tree_(tree), runParams_([](EditParametersDialog& dialog) { dialog.exec(); })
{
    setWindowTitle(QStringLiteral("Effects Editor"));
    setModal(false);
    BuildControls();
    FillAvailable();
    UpdateButtons();
}

EffectsEditor::~EffectsEditor() = default;

void EffectsEditor::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    title_ = new QLineEdit;
    title_->setObjectName(QStringLiteral("target"));
    title_->setReadOnly(true);
    layout->addWidget(title_);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Available Effects")), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Applied Effects")), 0, 2);

    available_ = new QTreeWidget;
    available_->setObjectName(QStringLiteral("available"));
    available_->setHeaderHidden(true);
    available_->setIconSize(QSize(16, 16));
    available_->setMinimumSize(160, 240);
    connect(available_, &QTreeWidget::itemSelectionChanged, this, &EffectsEditor::UpdateButtons);
    connect(available_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, Qt::UserRole).toInt() != kNoEffect)
            OnAdd();
    });
    lists->addWidget(available_, 1, 0);

    auto* buttons = new QVBoxLayout;
    add_ = MakeButton(QStringLiteral(">>"), QStringLiteral("add"));
    remove_ = MakeButton(QStringLiteral("<<"), QStringLiteral("remove"));
    up_ = MakeButton(QStringLiteral("Up"), QStringLiteral("up"));
    down_ = MakeButton(QStringLiteral("Down"), QStringLiteral("down"));
    edit_ = MakeButton(QStringLiteral("Edit"), QStringLiteral("edit"));
    removeAll_ = MakeButton(QStringLiteral("Remove All"), QStringLiteral("removeAll"));
    connect(add_, &QPushButton::clicked, this, &EffectsEditor::OnAdd);
    connect(remove_, &QPushButton::clicked, this, &EffectsEditor::OnRemove);
    connect(up_, &QPushButton::clicked, this, &EffectsEditor::OnUp);
    connect(down_, &QPushButton::clicked, this, &EffectsEditor::OnDown);
    connect(edit_, &QPushButton::clicked, this, &EffectsEditor::OnEdit);
    connect(removeAll_, &QPushButton::clicked, this, &EffectsEditor::OnRemoveAll);
    buttons->addStretch(1);
    for (QPushButton* button : {add_, remove_, up_, down_, edit_})
        buttons->addWidget(button);
    buttons->addSpacing(12);
    buttons->addWidget(removeAll_);
    buttons->addStretch(1);
    lists->addLayout(buttons, 1, 1);

    applied_ = new QTreeWidget;
    applied_->setObjectName(QStringLiteral("applied"));
    applied_->setColumnCount(1);
    applied_->setHeaderLabels({QStringLiteral("Effects")});
    applied_->setRootIsDecorated(false);
    applied_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    applied_->setIconSize(QSize(16, 16));
    applied_->setMinimumSize(280, 240);
    connect(applied_, &QTreeWidget::itemSelectionChanged, this, &EffectsEditor::UpdateButtons);
    connect(applied_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    lists->addWidget(applied_, 1, 2);
    lists->setColumnStretch(2, 1);
    layout->addLayout(lists, 1);

    auto* bottom = new QHBoxLayout;
    auto* note = new QLabel(QStringLiteral("Note: Adding effects will slow image processing."));
    note->setObjectName(QStringLiteral("note"));
    bottom->addWidget(note, 1);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(done);
    layout->addLayout(bottom);
}

void EffectsEditor::FillAvailable()
{
    const QIcon categoryIcon = EffectIcon(kCategoryIconIndex);
    for (const std::string& category : EffectCategories()) {
        auto* group = new QTreeWidgetItem(available_, {QString::fromStdString(category)});
        group->setIcon(0, categoryIcon);
        group->setData(0, Qt::UserRole, kNoEffect);
        for (const EffectType type : EffectsInCategory(category)) {
            auto* item = new QTreeWidgetItem(group, {QString::fromStdString(EffectName(type))});
            item->setIcon(0, EffectIcon(static_cast<int>(type)));
            item->setData(0, Qt::UserRole, static_cast<int>(type));
        }
    }
    available_->expandAll();
}

void EffectsEditor::OpenEffectsEditor(EffectsTarget target)
{
    target_ = std::move(target);
    hasTarget_ = true;
    title_->setText(QString::fromStdString(target_.title));
    RefreshList({});
    // An open editor stays where it is; a new one goes where it was last, or beside the picture.
    const bool placed = isVisible() || RestorePlacement(this, tree_, kPositionsGroup,
                                                        kEffectsEditorPlacement, true, true);
    ShowEditorWindow(*this, placed);
}

bool EffectsEditor::HasTarget() const
{
    return hasTarget_;
}

EffectChain* EffectsEditor::Chain() const
{
    return hasTarget_ && target_.chain ? target_.chain() : nullptr;
}

void EffectsEditor::RefreshTarget()
{
    if (hasTarget_ && target_.refresh)
        target_.refresh();
}

void EffectsEditor::ShowChain()
{
    if (hasTarget_ && !Chain()) {
        target_ = EffectsTarget();
        hasTarget_ = false;
        title_->clear();
    }
    RefreshList(SelectedEffects());
}

void EffectsEditor::SetEditVariables()
{
    EffectChain* chain = Chain();
    if (!chain)
        return;
    const QSize size = target_.editSize ? target_.editSize() : QSize();
    chain->Variables().Set("width", size.width());
    chain->Variables().Set("height", size.height());
}

void EffectsEditor::RefreshList(const std::vector<const Effect*>& keep)
{
    const QSignalBlocker quiet(applied_);
    applied_->clear();
    if (const EffectChain* chain = Chain()) {
        for (std::size_t i = 0; i < chain->Count(); ++i) {
            const Effect* effect = chain->At(i);
            auto* row = new QTreeWidgetItem(applied_, {QString::fromStdString(EffectRowText(*effect))});
            row->setIcon(0, EffectIcon(static_cast<int>(effect->type)));
            if (std::find(keep.begin(), keep.end(), effect) != keep.end())
                row->setSelected(true);
        }
    }
    UpdateButtons();
}

std::vector<int> EffectsEditor::SelectedRows() const
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : applied_->selectedItems())
        rows.push_back(applied_->indexOfTopLevelItem(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows follow the chain's order, so a row number is the effect's place in the chain.
std::vector<const Effect*> EffectsEditor::SelectedEffects() const
{
    std::vector<const Effect*> effects;
    if (const EffectChain* chain = Chain()) {
        for (const int row : SelectedRows())
            if (const Effect* effect = chain->At(static_cast<std::size_t>(row)))
                effects.push_back(effect);
    }
    return effects;
}

void EffectsEditor::UpdateButtons()
{
    const std::vector<const Effect*> selected = SelectedEffects();
    add_->setEnabled(!available_->selectedItems().isEmpty());
    remove_->setEnabled(!selected.empty());
    up_->setEnabled(!selected.empty());
    down_->setEnabled(!selected.empty());
    edit_->setEnabled(!selected.empty() && !selected.front()->params.empty());
}

void EffectsEditor::Change(const std::function<void(EffectChain&)>& change)
{
    EffectChain* chain = Chain();
    if (!chain) {
        RefreshList({});  // the owner has gone: show that nothing is left to edit
        return;
    }
    const std::vector<const Effect*> selected = SelectedEffects();
    change(*chain);
    RefreshList(selected);
    RefreshTarget();
}

void EffectsEditor::OnAdd()
{
    const QList<QTreeWidgetItem*> items = available_->selectedItems();
    const int type = items.isEmpty() ? kNoEffect : items.front()->data(0, Qt::UserRole).toInt();
    if (type == kNoEffect)
        return;
    SetEditVariables();
    Change([type](EffectChain& chain) { chain.AddEffect(static_cast<EffectType>(type)); });
}

void EffectsEditor::OnRemove()
{
    Change([this](EffectChain& chain) {
        for (const Effect* effect : SelectedEffects())
            chain.RemoveEffect(effect);
    });
}

void EffectsEditor::OnUp()
{
    // Top to bottom: a selected row moves past its upper neighbour, whatever that is.
    Change([this](EffectChain& chain) {
        for (const Effect* effect : SelectedEffects())
            chain.MoveEffectUp(effect);
    });
}

void EffectsEditor::OnDown()
{
    Change([this](EffectChain& chain) {
        const std::vector<const Effect*> selected = SelectedEffects();
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            chain.MoveEffectDown(*it);
    });
}

void EffectsEditor::OnEdit()
{
    EffectChain* chain = Chain();
    const std::vector<int> rows = SelectedRows();
    Effect* effect = chain && !rows.empty() ? chain->At(static_cast<std::size_t>(rows.front()))
                                            : nullptr;
    if (!chain)
        RefreshList({});
    if (!effect || effect->params.empty())
        return;
    SetEditVariables();
    {
        EditParametersDialog dialog(tree_, *effect, chain->Variables(), [this] { RefreshTarget(); },
                                    this);
        runParams_(dialog);
    }
    // The chain may be gone by now (its owner removed while the dialog ran).
    RefreshList(SelectedEffects());
    RefreshTarget();
}

void EffectsEditor::OnRemoveAll()
{
    Change([](EffectChain& chain) { chain.ClearChain(); });
}

void EffectsEditor::done(int result)
{
    if (isVisible())
        SavePlacement(this, tree_, kPositionsGroup, kEffectsEditorPlacement);
    target_ = EffectsTarget();
    hasTarget_ = false;
    title_->clear();
    RefreshList({});
    QDialog::done(result);
}

}  // namespace stillwave

#pragma once

#include "effects/EffectsTarget.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace stillwave {

class ConfigTree;
class EditParametersDialog;
class EffectChain;
struct Effect;

// The modeless "Effects Editor": builds one chain at a time (the live video's or one picture
// overlay's) from the available effects, and orders, edits and removes the applied ones. Every
// change refreshes the target at once. One editor serves every target: opening it for another
// re-targets it. Closing it keeps its place under "Positions" / "FxEditor" and forgets the
// target; the chains belong to their owners.
class EffectsEditor : public QDialog {
    Q_OBJECT
public:
    // How the modal "Edit Parameters" dialog is run; exec() unless a test says otherwise.
    using ParamsRunner = std::function<void(EditParametersDialog& dialog)>;

    explicit EffectsEditor(ConfigTree& tree, QWidget* parent = nullptr);
    ~EffectsEditor() override;

    // Takes the target and its title, fills the list from its chain and shows the editor (at its
    // stored place when it was hidden).
    void OpenEffectsEditor(EffectsTarget target);
    bool HasTarget() const;
    // The target's picture made again and recomposed.
    void RefreshTarget();
    // "width" and "height" of the target's chain from its edit size, for "%width" and "%height".
    void SetEditVariables();

    // The chain changed elsewhere (undo, redo): its list again, keeping the selected rows. A
    // target whose owner has gone is let go.
    void ShowChain();

    void SetParamsRunner(ParamsRunner runner) { runParams_ = std::move(runner); }

    void done(int result) override;

private:
    void BuildControls();
    void FillAvailable();
    EffectChain* Chain() const;
    // The list again from the chain; the effects in `keep` stay selected.
    void RefreshList(const std::vector<const Effect*>& keep);
    std::vector<int> SelectedRows() const;
    std::vector<const Effect*> SelectedEffects() const;
    void UpdateButtons();
    // Runs a change on the chain, then shows and refreshes its result, keeping the selection.
    void Change(const std::function<void(EffectChain&)>& change);
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnEdit();
    void OnRemoveAll();

    ConfigTree& tree_;
    EffectsTarget target_;
    bool hasTarget_ = false;
    ParamsRunner runParams_;
    QLineEdit* title_ = nullptr;
    QTreeWidget* available_ = nullptr;
    QTreeWidget* applied_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* removeAll_ = nullptr;
};

}  // namespace stillwave

#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTreeWidget;

namespace stillwave {

class ConfigTree;
class EffectVariables;
struct Effect;
struct ParamRange;

// The modal "Edit Parameters" dialog: one effect's parameters, each changed with a slider over
// its range, typed into the value edit, or (for "bool") with a check box. Every change goes into
// the effect at once and `refresh` shows it on the picture: on each keystroke and click, and for
// a dragged slider when it is released, or at every step while "Continuous Update" is checked.
// "Done" keeps that choice as "FxUpdateAlways".
class EditParametersDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSliderPageStep = 25;
    static constexpr int kSliderEndPosition = 250;  // where the End key puts the slider

    // The effect and the variables its bounds refer to must outlive the dialog.
    EditParametersDialog(ConfigTree& tree, Effect& effect, const EffectVariables& variables,
                         std::function<void()> refresh, QWidget* parent = nullptr);

    // Shows parameter `index` in the controls (the list follows).
    void ShowParam(int index);

private:
    void BuildControls();
    ParamRange CurrentRange() const;
    void StoreFromSlider(int position, bool refresh);
    void StoreTyped(const QString& text);
    void StoreBool(bool on);
    void ShowStoredValue();
    void PlaceSlider();
    void Refresh();
    void OnDone();

    ConfigTree& tree_;
    Effect& effect_;
    const EffectVariables& variables_;
    std::function<void()> refresh_;
    int current_ = -1;
    QTreeWidget* params_ = nullptr;
    QLabel* desc_ = nullptr;
    QSlider* slider_ = nullptr;
    QLineEdit* value_ = nullptr;
    QCheckBox* boolBox_ = nullptr;
    QCheckBox* continuous_ = nullptr;
};

}  // namespace stillwave

#pragma once

#include "config/Settings.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;

namespace stillwave {

class ConfigTree;

// The modeless "Chroma Key" editor. Every change is stored in group "Settings" at once and the
// picture recomposed through `recompose`: the check boxes and the colour on click, the picture
// path when it is empty or names an existing file, the tolerances at the end of each slider move
// or on each keystroke in their edits. Its place is kept under "Positions" / "DlgChromaKey".
class ChromaKeyDialog : public QDialog {
    Q_OBJECT
public:
    // The questions the dialog asks through other dialogs; replaceable for tests.
    struct Askers {
        // A picture file to use, starting from `startIn`; empty when cancelled.
        std::function<QString(QWidget* parent, const QString& startIn)> imageFile;
        // A key colour, starting from `initial`; none when cancelled.
        std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)> color;
    };
    static Askers DefaultAskers();

    ChromaKeyDialog(ConfigTree& tree, std::function<void()> recompose, QWidget* parent = nullptr,
                    Askers askers = DefaultAskers());

    // Loads the controls from the settings, puts the dialog at its stored place (centred when
    // there is none) and shows it.
    void Open();

    // Says under the path why the background picture cannot be used; empty hides the note.
    // Emptying the path or switching the background off hides it too.
    void ShowBackgroundProblem(const QString& problem);
    QString BackgroundProblem() const;

    void done(int result) override;

private:
    void BuildControls();
    void LoadFromSettings();
    QSlider* AddTolerance(QGridLayout& grid, int row, const QString& label,
                          const QString& name, QLineEdit*& edit, SettingId id);
    void StoreTolerance(SettingId id, int value);
    void OnPathEdited(const QString& text);
    void OnBrowse();
    void OnKeyColor();
    void ShowKeyColor();
    void Recompose();

    ConfigTree& tree_;
    std::function<void()> recompose_;
    Askers askers_;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* background_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLabel* problem_ = nullptr;
    QLabel* swatch_ = nullptr;
    QSlider* negative_ = nullptr;
    QLineEdit* negativeEdit_ = nullptr;
    QSlider* positive_ = nullptr;
    QLineEdit* positiveEdit_ = nullptr;
    QColor keyColor_;
};

// 0x00BBGGRR, the stored form of a colour, and back.
std::uint32_t ToColorRef(const QColor& color);
QColor FromColorRef(std::uint32_t value);

}  // namespace stillwave

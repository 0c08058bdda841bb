/*
 * Edits the chroma key settings in a modeless dialog that writes each accepted change to the
 * settings tree and then calls the recompose callback. The constructor builds and connects the
 * controls once, while Open reloads their values each time. The handlers hang on signals that only
 * the user causes, or the signals are blocked while code sets a value, so loading neither stores
 * nor recomposes. Questions that need another dialog go through the Askers functions, and
 * ToColorRef and FromColorRef convert between QColor and the stored number.
 */
#include "compose/ui/ChromaKeyDialog.h"

#include "config/ui/EditorControls.h"
#include "config/Placement.h"
#include "config/ui/WindowPlacement.h"
#include "imaging/ui/ImageFileDialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace stillwave {
namespace {

constexpr int kToleranceMax = 255;
constexpr int kToleranceEnd = 100;  // where the End key puts a tolerance slider
constexpr int kMaxPathLength = 1023;

}  // namespace

// Red goes in the lowest byte and alpha is dropped: red 255, green 128, blue 0 gives 0x000080FF.
std::uint32_t ToColorRef(const QColor& color)
{
    return static_cast<std::uint32_t>(color.red()) |
           (static_cast<std::uint32_t>(color.green()) << 8) |
           (static_cast<std::uint32_t>(color.blue()) << 16);
}

// Takes the bytes apart in the same order, so 0x000080FF gives red 255, green 128, blue 0. The top
// byte is ignored and the colour is opaque.
QColor FromColorRef(std::uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

ChromaKeyDialog::Askers ChromaKeyDialog::DefaultAskers()
{
    Askers askers;
    askers.imageFile = [](QWidget* parent, const QString& startIn) {
        return AskOpenImageFileName(parent, startIn);
    };
    askers.color = [](QWidget* parent, const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, parent, QStringLiteral("Key Color"));
        // QColorDialog returns an invalid colour when cancelled; it becomes an empty optional so
        // that callers can tell it from a choice.
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    return askers;
}

ChromaKeyDialog::ChromaKeyDialog(ConfigTree& tree, std::function<void()> recompose,
                                 QWidget* parent, Askers askers)
    : QDialog(parent), tree_(tree), recompose_(std::move(recompose)), askers_(std::move(askers))
{
    setWindowTitle(QStringLiteral("Chroma Key"));
    setModal(false);
    BuildControls();
}

// Runs once, from the constructor. The widgets are made without a parent; the layouts hand them to
// the dialog, which then deletes them.
void ChromaKeyDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    enabled_ = new QCheckBox(QStringLiteral("Enable Chroma Keying"));
    enabled_->setObjectName(QStringLiteral("enableChromaKey"));
    // The clicked signal, unlike toggled, is not sent by setChecked, so LoadFromSettings does not
    // write the value back.
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) {
        Settings(tree_).SetNumber(SettingId::CKEnabled, on ? 1 : 0);
        Recompose();
    });
    layout->addWidget(enabled_);

    background_ = new QCheckBox(QStringLiteral("Background Image"));
    background_->setObjectName(QStringLiteral("backgroundEnabled"));
    connect(background_, &QCheckBox::clicked, this, [this](bool on) {
        Settings(tree_).SetNumber(SettingId::CKBackgroundEnabled, on ? 1 : 0);
        if (!on)
            ShowBackgroundProblem(QString());  // no picture in use: nothing wrong with one
        Recompose();
    });
    layout->addWidget(background_);

    auto* pathRow = new QHBoxLayout;
    path_ = new QLineEdit;
    path_->setObjectName(QStringLiteral("backgroundPath"));
    path_->setMaxLength(kMaxPathLength);
    path_->setMinimumWidth(220);
    connect(path_, &QLineEdit::textEdited, this, &ChromaKeyDialog::OnPathEdited);
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("browseBackground"));
    // Buttons in a dialog are auto-default and would take the Enter key when focused; this leaves
    // Enter to Done.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &ChromaKeyDialog::OnBrowse);
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);

    problem_ = new QLabel;
    problem_->setObjectName(QStringLiteral("backgroundProblem"));
    problem_->setWordWrap(true);
    QPalette warning = problem_->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 32, 32));
    problem_->setPalette(warning);
    problem_->hide();
    layout->addWidget(problem_);

    auto* colorRow = new QHBoxLayout;
    auto* keyColor = new QPushButton(QStringLiteral("Key Color"));
    keyColor->setObjectName(QStringLiteral("keyColor"));
    keyColor->setAutoDefault(false);
    connect(keyColor, &QPushButton::clicked, this, &ChromaKeyDialog::OnKeyColor);
    swatch_ = new QLabel;
    swatch_->setObjectName(QStringLiteral("keyColorSwatch"));
    swatch_->setFixedSize(48, 20);
    swatch_->setFrameShape(QFrame::Box);
    swatch_->setAutoFillBackground(true);
    colorRow->addWidget(keyColor);
    colorRow->addWidget(swatch_);
    colorRow->addStretch(1);
    layout->addLayout(colorRow);

    auto* grid = new QGridLayout;
    negative_ = AddTolerance(*grid, 0, QStringLiteral("Negative"), QStringLiteral("negative"),
                             negativeEdit_, SettingId::CKNegative);
    positive_ = AddTolerance(*grid, 1, QStringLiteral("Positive"), QStringLiteral("positive"),
                             positiveEdit_, SettingId::CKPositive);
    layout->addLayout(grid);

    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(done);
    layout->addLayout(buttons);
}

// Builds one row whose slider and edit follow each other, and returns the slider; `edit` is filled
// in for the caller. The slider's callbacks update the edit and store the value, while the edit's
// handler moves the slider and stores the value itself.
QSlider* ChromaKeyDialog::AddTolerance(QGridLayout& grid, int row, const QString& label,
                                       const QString& name, QLineEdit*& edit, SettingId id)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name + QStringLiteral("Slider"));
    slider->setRange(0, kToleranceMax);
    edit = new QLineEdit;
    edit->setObjectName(name + QStringLiteral("Edit"));
    edit->setMaximumWidth(56);
    // The callback outlives this call, so it gets its own copy of the pointer.
    QLineEdit* const shown = edit;
    ApplySliderRules(
        *slider, kToleranceEnd,
        [shown](int value) { shown->setText(QString::number(value)); },
        [this, id](int value) { StoreTolerance(id, value); });
    connect(edit, &QLineEdit::textEdited, this, [this, slider, id](const QString& text) {
        bool ok = false;
        // Typing 300 stores 255, -5 stores 0, and an empty or non-numeric text stores 0. The text
        // itself stays as typed.
        const long typed = text.trimmed().toLong(&ok, 10);
        const int value = ok ? static_cast<int>(std::clamp<long>(typed, 0, kToleranceMax)) : 0;
        {
            // With signals on, the slider's callbacks could rewrite the edit under the user's
            // cursor, turning 007 into 7, and store the value a second time.
            const QSignalBlocker quiet(slider);
            slider->setValue(value);
        }
        StoreTolerance(id, value);
    });
    grid.addWidget(new QLabel(label), row, 0);
    grid.addWidget(slider, row, 1);
    grid.addWidget(edit, row, 2);
    return slider;
}

// Both the slider and the edit end here with a value already within 0 to kToleranceMax, so the
// cast to unsigned cannot wrap.
void ChromaKeyDialog::StoreTolerance(SettingId id, int value)
{
    Settings(tree_).SetNumber(id, static_cast<std::uint32_t>(value));
    Recompose();
}

// Fills the controls without writing anything back: the sliders are blocked, and setChecked and
// setText do not send the clicked and textEdited signals the handlers use.
void ChromaKeyDialog::LoadFromSettings()
{
    const SettingsReader settings(tree_);
    const auto load = [](QSlider* slider, QLineEdit* edit, std::uint32_t value) {
        const QSignalBlocker quietSlider(slider);
        // Limited while still unsigned, since a huge stored number could turn negative as an int.
        // A stored 300 puts the slider at 255, while the edit shows 300.
        slider->setValue(static_cast<int>(std::min<std::uint32_t>(value, kToleranceMax)));
        edit->setText(QString::number(value));
    };
    enabled_->setChecked(settings.Switch(SettingId::CKEnabled));
    background_->setChecked(settings.Switch(SettingId::CKBackgroundEnabled));
    path_->setText(QString::fromStdString(settings.Text(SettingId::CKBackgroundImage)));
    keyColor_ = FromColorRef(settings.Number(SettingId::CKKeyColor));
    ShowKeyColor();
    load(negative_, negativeEdit_, settings.Number(SettingId::CKNegative));
    load(positive_, positiveEdit_, settings.Number(SettingId::CKPositive));
}

void ChromaKeyDialog::Open()
{
    // Reloaded on each call, so a dialog that is already open also picks up settings changed
    // elsewhere.
    LoadFromSettings();
    const bool restored =
        RestorePlacement(this, tree_, kPositionsGroup, kChromaKeyPlacement, true, true);
    ShowEditorWindow(*this, restored);
}

void ChromaKeyDialog::done(int result)
{
    // Done, Escape and the window's close button all arrive here. The place is saved before
    // QDialog::done hides the window, and a dialog that is not visible leaves the stored place
    // alone.
    if (isVisible())
        SavePlacement(this, tree_, kPositionsGroup, kChromaKeyPlacement);
    QDialog::done(result);
}

// Runs on each keystroke. Until the text names a file, the path stored last stays in use; a folder
// does not count as a file.
void ChromaKeyDialog::OnPathEdited(const QString& text)
{
    // A half-typed path is not stored: only an empty one or one naming a file.
    if (!text.isEmpty() && !QFileInfo(text).isFile())
        return;
    Settings(tree_).SetText(SettingId::CKBackgroundImage, text.toStdString());
    // For a path that names a file the note is left as it is, to be changed through
    // ShowBackgroundProblem.
    if (text.isEmpty())
        ShowBackgroundProblem(QString());
    Recompose();
}

void ChromaKeyDialog::ShowBackgroundProblem(const QString& problem)
{
    // The label is also the only store of the message, which BackgroundProblem reads back.
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
}

QString ChromaKeyDialog::BackgroundProblem() const
{
    return problem_->text();
}

void ChromaKeyDialog::OnBrowse()
{
    if (!askers_.imageFile)
        return;
    const QString chosen = askers_.imageFile(this, path_->text());
    if (chosen.isEmpty())
        return;
    // setText does not send textEdited, so OnPathEdited stays out of it and the path has to be
    // stored here.
    path_->setText(chosen);
    Settings(tree_).SetText(SettingId::CKBackgroundImage, chosen.toStdString());
    Recompose();
}

void ChromaKeyDialog::OnKeyColor()
{
    if (!askers_.color)
        return;
    const std::optional<QColor> chosen = askers_.color(this, keyColor_);
    if (!chosen || !chosen->isValid())
        return;
    // A chosen colour may be held in another form such as HSV; it is kept as RGB, like the colours
    // FromColorRef makes.
    keyColor_ = chosen->toRgb();
    ShowKeyColor();
    Settings(tree_).SetNumber(SettingId::CKKeyColor, ToColorRef(keyColor_));
    Recompose();
}

// Changing the Window colour is enough, because the swatch fills its own background with it.
void ChromaKeyDialog::ShowKeyColor()
{
    QPalette palette = swatch_->palette();
    palette.setColor(QPalette::Window, keyColor_);
    swatch_->setPalette(palette);
}

void ChromaKeyDialog::Recompose()
{
    // The callback may be empty; calling an empty std::function would throw.
    if (recompose_)
        recompose_();
}

}  // namespace stillwave

#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

namespace stillwave {

class Settings;

// Which way the wizard leaves a step.
enum class WizardMove : std::uint8_t { Forward, Backward };
// The wizard's buttons a page may enable or disable.
enum class WizardButton : std::uint8_t { Back, Next, Finish };

// One step of the setup wizard as the wizard sees it. A page is made anew each time its step is
// shown, loading its values then, and destroyed when the step is left:
//   - leaving with "Next >": KeepOnLeave(Forward), then Apply when the page let go;
//   - leaving with "< Back": KeepOnLeave(Backward), then Cancel when the page let go;
//   - a jump the page asked for, "Exit", "Finish" and closing: nothing, the page just goes.
// So a step's values reach the settings only when the user goes on past it.
class WizardPage : public QWidget {
    Q_OBJECT
public:
    explicit WizardPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // True keeps the page showing (its values are incomplete, say); the move does not happen.
    virtual bool KeepOnLeave(WizardMove) { return false; }
    virtual void Apply(Settings&) {}
    virtual void Cancel() {}

Q_SIGNALS:
    // Something on the page was edited.
    void Changed();
    // The page moves the wizard one step on or back itself; the page is not asked or applied.
    void MoveRequested(stillwave::WizardMove move);
    void ButtonEnableRequested(stillwave::WizardButton button, bool enabled);
    // A help file (a name in the help folder) for the step while it shows; empty hides Help.
    void HelpFileRequested(const QString& fileName);
};

}  // namespace stillwave

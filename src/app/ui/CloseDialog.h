#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace stillwave {

enum class CloseChoice { Cancel, MinimizeToTray, Exit };

// What the user answered to "Close Application".
struct CloseAnswer {
    CloseChoice choice = CloseChoice::Cancel;
    bool dontAskAgain = false;
};

// "Close Application": minimize to the tray or exit, and whether to ask again. Where the desktop
// has no tray, "Minimize to tray" cannot be chosen and "Exit Application" is chosen at first, so
// the program never hides where it cannot be found again.
class CloseDialog : public QDialog {
    Q_OBJECT
public:
    explicit CloseDialog(bool trayAvailable, QWidget* parent = nullptr);

    // The answer as the dialog stands; Cancel unless it was accepted.
    CloseAnswer Answer() const;

    // Runs the dialog modally.
    static CloseAnswer Ask(QWidget* parent, bool trayAvailable);

private:
    QRadioButton* minimize_;
    QRadioButton* exit_;
    QCheckBox* dontAsk_;
};

}  // namespace stillwave

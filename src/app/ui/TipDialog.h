#pragma once

#include "app/TipOfTheDay.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace stillwave {

class UserStore;

// "Tip of the Day". Remembers in the per-user store where the next tip starts ("Tip"/"FilePos")
// and whether tips are shown at start-up ("Tip"/"StartUp": 0 = show, the check box's inverse).
class TipDialog : public QDialog {
    Q_OBJECT
public:
    TipDialog(UserStore& store, std::string_view tips, QWidget* parent = nullptr);
    ~TipDialog() override;  // stores the offset of the next tip

    // True when the store asks for a tip at start-up.
    static bool ShowAtStartUp(const UserStore& store);

    QString CurrentTip() const;
    void ShowNextTip();

    void accept() override;  // "&Close": stores the check box

private:
    UserStore& store_;
    TipCursor cursor_;
    QLabel* tip_;
    QCheckBox* showAtStartUp_;
    QPushButton* next_;
};

}  // namespace stillwave

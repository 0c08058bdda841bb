#pragma once

#include "app/ui/WizardPage.h"
#include "delivery/UrlOpener.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace stillwave {

class ConfigTree;

// One step of the wizard: the title shown in the band across the top, the help file (a name in
// the help folder; empty: no Help) and how to make its page, loaded from the settings.
struct WizardStep {
    QString title;
    QString helpFile;
    std::function<WizardPage*()> create;
};

// "E-Z Setup": walks through its steps one page at a time with "< Back", "Next >" and "Exit",
// which reads "Finish" on the last step. Pages follow the WizardPage protocol: a page is applied
// to the settings only when "Next >" leaves it, so "Exit" keeps what the steps already passed
// applied and nothing of the page showing. Help opens the step's help file when it exists.
class SetupWizard : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxSteps = 16;

    // `tree` must outlive the wizard; steps past kMaxSteps are left out. Shows the first step.
    SetupWizard(ConfigTree& tree, std::vector<WizardStep> steps, QString helpFolder,
                UrlOpener opener, QWidget* parent = nullptr);
    ~SetupWizard() override;

    int CurrentStep() const { return current_; }
    WizardPage* CurrentPage() const { return page_; }
    QString Title() const;

    QPushButton* HelpButton() const { return help_; }
    QPushButton* BackButton() const { return back_; }
    QPushButton* NextButton() const { return next_; }
    // "Exit" while a later step exists, "Finish" on the last.
    QPushButton* CloseButton() const { return close_; }

    void Next();
    void Back();
    void Help();

private:
    enum class Leave : std::uint8_t { Forward, Backward, Quietly };

    // Leaves the page showing as `how` says; false when the page keeps itself.
    bool LeavePage(Leave how);
    void ShowStep(int step);
    void UpdateButtons();
    void ShowHelp(const QString& fileName);
    void FocusPage();
    void OnPageMove(WizardMove move);
    void OnButtonEnable(WizardButton button, bool enabled);
    void CloseWizard();

    ConfigTree& tree_;
    std::vector<WizardStep> steps_;
    QString helpFolder_;
    UrlOpener opener_;
    QString helpFile_;
    int current_ = -1;
    QPointer<WizardPage> page_;
    QLabel* band_;
    QWidget* pageArea_;
    QVBoxLayout* pageLayout_;
    QPushButton* help_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* close_;
};

}  // namespace stillwave

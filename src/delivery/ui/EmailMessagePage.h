#pragma once

#include "delivery/EmailWorker.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace stillwave {

class CallRelay;
class ConfigTree;

// The e-mail message page of the settings dialog: sender, recipients, subject, the attachment's
// file name and the message text, with a "Test" button that sends one e-mail at once with what
// the dialog shows and tells below the button how it went.
class EmailMessagePage : public QWidget {
    Q_OBJECT
public:
    // Asks the user a yes-or-no question; tests replace it.
    using Question = std::function<bool(const QString& title, const QString& text)>;
    // Asks the e-mail worker for one e-mail; `done` hears how it ended, on any thread.
    using TestSender = std::function<void(EmailWorker::DeliveryDone done)>;
    // Applies what the dialog shows, every page of it; false when a page refused.
    using ApplyAll = std::function<bool()>;

    static constexpr char kTestQuestion[] = "Settings will be saved!\n\nDo you want to continue?";

    EmailMessagePage(ConfigTree& tree, TestSender sendTest, QWidget* parent = nullptr);

    void SetQuestion(Question ask) { ask_ = std::move(ask); }
    // What "Test" applies first; only this page when none is set.
    void SetApplyAll(ApplyAll applyAll) { applyAll_ = std::move(applyAll); }

    void Load();
    void Apply();
    // "Test": on the user's yes, applies the pages and asks for an e-mail, whose outcome then
    // shows in TestResult. True when it asked.
    bool Test();
    QString TestResult() const;

private:
    void ShowTestResult(const JobResult& result);

    ConfigTree& tree_;
    TestSender sendTest_;
    Question ask_;
    ApplyAll applyAll_;
    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* subject_;
    QLineEdit* fileName_;
    QLabel* result_;
    QPlainTextEdit* body_;
    // A child: an outcome still on its way when the page goes is dropped with it.
    CallRelay* relay_;
};

}  // namespace stillwave

#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace stillwave {

class ConfigTree;

// The e-mail message page of the settings dialog: sender, recipients, subject, the attachment's
// file name and the message text, with a "Test" button that sends one e-mail at once.
class EmailMessagePage : public QWidget {
    Q_OBJECT
public:
    // Asks the user a yes-or-no question; tests replace it.
    using Question = std::function<bool(const QString& title, const QString& text)>;

    static constexpr char kTestQuestion[] = "Settings will be saved!\n\nDo you want to continue?";

    // `sendNow` asks the e-mail worker for one e-mail.
    EmailMessagePage(ConfigTree& tree, std::function<void()> sendNow, QWidget* parent = nullptr);

    void SetQuestion(Question ask) { ask_ = std::move(ask); }

    void Load();
    void Apply();
    // "Test": on the user's yes, applies the page and asks for an e-mail. True when it did.
    bool Test();

private:
    ConfigTree& tree_;
    std::function<void()> sendNow_;
    Question ask_;
    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* subject_;
    QLineEdit* fileName_;
    QPlainTextEdit* body_;
};

}  // namespace stillwave

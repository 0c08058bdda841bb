#pragma once

#include "serve/LiveTokens.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace stillwave {

class ConfigTree;

// The "Live View" page: the server's switch, address and port, frame rate, viewers, the HTTPS
// certificate and key, and the access tokens. A token is made here by the program, never typed;
// it is never shown, only copied to the clipboard with its row's button, and each may be
// revoked. Token changes, like the rest, are stored by Apply.
class LiveViewPage : public QWidget {
    Q_OBJECT
public:
    explicit LiveViewPage(ConfigTree& tree, QWidget* parent = nullptr);

    void Apply();
    // The tokens as the page holds them now, for tests.
    const std::vector<LiveTokens::Token>& Tokens() const { return tokens_; }

Q_SIGNALS:
    void Modified();

private:
    void Load();
    void AddToken();
    void ShowTokens();
    void UpdateEnabled();

    ConfigTree& tree_;
    std::vector<LiveTokens::Token> tokens_;
    QCheckBox* enabled_;
    QLineEdit* address_;
    QSpinBox* port_;
    QSpinBox* fps_;
    QSpinBox* viewers_;
    QLineEdit* certificate_;
    QLineEdit* key_;
    QLineEdit* newLabel_;
    QTableWidget* table_;
};

}  // namespace stillwave

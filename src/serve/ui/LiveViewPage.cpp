/*
 * Edits the live view settings and access tokens in widgets and in a token list of the page's own,
 * and writes them to the ConfigTree only in Apply. Load fills the widgets and tokens_ from the
 * tree; AddToken and the Revoke buttons then change tokens_ alone, call ShowTokens to build the
 * table again and emit Modified. Apply compares tokens_ with what the tree holds, removes what is
 * gone or replaced and writes the rest. The page keeps a reference to the tree, which must outlive
 * it.
 */
#include "serve/ui/LiveViewPage.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "serve/LiveHttp.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace stillwave {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Takes the range from the setting's own definition, so the page cannot offer a number the setting
// does not allow, and new bounds there need no change here. The box has no parent yet; the
// caller's layout gives it one.
QSpinBox* Spin(SettingId id, const char* name)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    const NumberBounds bounds = SettingsReader::Definition(id).bounds;
    box->setRange(static_cast<int>(bounds.least), static_cast<int>(bounds.most));
    return box;
}

}  // namespace

LiveViewPage::LiveViewPage(ConfigTree& tree, QWidget* parent)
    : QWidget(parent),
      tree_(tree),
      enabled_(new QCheckBox(QStringLiteral("Serve the live view (snapshot, stream and page)"))),
      address_(new QLineEdit),
      port_(Spin(SettingId::LivePort, "port")),
      fps_(Spin(SettingId::LiveMaxFps, "maxFps")),
      viewers_(Spin(SettingId::LiveMaxViewers, "maxViewers")),
      certificate_(new QLineEdit),
      key_(new QLineEdit),
      newLabel_(new QLineEdit),
      table_(new QTableWidget(0, 3))
{
    enabled_->setObjectName(QStringLiteral("enabled"));
    address_->setObjectName(QStringLiteral("address"));
    certificate_->setObjectName(QStringLiteral("certificate"));
    key_->setObjectName(QStringLiteral("key"));
    newLabel_->setObjectName(QStringLiteral("newLabel"));
    table_->setObjectName(QStringLiteral("tokens"));
    newLabel_->setPlaceholderText(QStringLiteral("Label, e.g. phone"));
    certificate_->setPlaceholderText(QStringLiteral("PEM file; empty: plain HTTP"));
    key_->setPlaceholderText(QStringLiteral("PEM file"));

    // The input widgets were created without a parent. They get one, and with it an owner, when
    // the layouts holding them are installed on the page or on the token box.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Address:"), address_);
    form->addRow(QStringLiteral("Port:"), port_);
    form->addRow(QStringLiteral("Frames per second at most:"), fps_);
    form->addRow(QStringLiteral("Viewers at most:"), viewers_);
    form->addRow(QStringLiteral("Certificate:"), certificate_);
    form->addRow(QStringLiteral("Key:"), key_);
    auto* note = new QLabel(QStringLiteral(
        "127.0.0.1 serves this machine alone. Any other address (0.0.0.0: every one) needs an "
        "access token, and every request must then carry one."));
    note->setWordWrap(true);

    table_->setHorizontalHeaderLabels({QStringLiteral("Label"), QString(), QString()});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* add = new QPushButton(QStringLiteral("Add Token"));
    add->setObjectName(QStringLiteral("addToken"));
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(newLabel_, 1);
    addRow->addWidget(add);
    auto* tokensBox = new QGroupBox(QStringLiteral("Access tokens"));
    auto* tokensLayout = new QVBoxLayout(tokensBox);
    tokensLayout->addWidget(table_);
    tokensLayout->addLayout(addRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enabled_);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(tokensBox, 1);

    // Filled before the signals are connected: setChecked and setValue also emit toggled and
    // valueChanged, so connected earlier, merely opening the page would announce a modification.
    Load();
    connect(enabled_, &QCheckBox::toggled, this, [this] {
        UpdateEnabled();
        Q_EMIT Modified();
    });
    // textEdited, unlike textChanged, is emitted for the user's typing and not for setText. The
    // label field is left out, as typing a label changes nothing until a token is added.
    for (QLineEdit* edit : {address_, certificate_, key_})
        connect(edit, &QLineEdit::textEdited, this, &LiveViewPage::Modified);
    for (QSpinBox* box : {port_, fps_, viewers_})
        connect(box, &QSpinBox::valueChanged, this, &LiveViewPage::Modified);
    connect(add, &QPushButton::clicked, this, &LiveViewPage::AddToken);
    connect(newLabel_, &QLineEdit::returnPressed, this, &LiveViewPage::AddToken);
}

void LiveViewPage::Load()
{
    const SettingsReader settings(tree_);
    enabled_->setChecked(settings.Switch(SettingId::LiveServer));
    address_->setText(Text(settings.Text(SettingId::LiveAddress)));
    port_->setValue(static_cast<int>(settings.Number(SettingId::LivePort)));
    fps_->setValue(static_cast<int>(settings.Number(SettingId::LiveMaxFps)));
    viewers_->setValue(static_cast<int>(settings.Number(SettingId::LiveMaxViewers)));
    certificate_->setText(Text(settings.Text(SettingId::LiveCertificate)));
    key_->setText(Text(settings.Text(SettingId::LiveKey)));
    tokens_ = LiveTokens::Read(tree_);
    ShowTokens();
    UpdateEnabled();
}

// The token table and the label field are not in this list, so tokens can be prepared or revoked
// while the server is switched off.
void LiveViewPage::UpdateEnabled()
{
    for (QWidget* widget : std::initializer_list<QWidget*>{address_, port_, fps_, viewers_,
                                                          certificate_, key_})
        widget->setEnabled(enabled_->isChecked());
}

void LiveViewPage::AddToken()
{
    const std::string label = newLabel_->text().trimmed().toStdString();
    // Made in a scratch tree so the label is checked as the command line checks it; the
    // profile gets it with Apply.
    ConfigTree scratch;
    std::string problem;
    const std::optional<std::string> token = LiveTokens::Add(scratch, label, &problem);
    // On refusal the typed label stays in the field to be corrected, and the reason becomes its
    // tooltip; the token list is untouched and Modified is not emitted.
    if (!token) {
        newLabel_->setToolTip(Text(problem));
        return;
    }
    // A label in use gets the new token in place of the old one, so the list does not hold two
    // rows of the same label. The old value stays in the tree until Apply.
    std::erase_if(tokens_, [&label](const LiveTokens::Token& t) { return t.label == label; });
    tokens_.push_back({label, *token});
    newLabel_->clear();
    newLabel_->setToolTip({});
    ShowTokens();
    Q_EMIT Modified();
}

void LiveViewPage::ShowTokens()
{
    // Rows beyond the new count are dropped; the others get new items and buttons below, which the
    // table takes over together with their ownership.
    table_->setRowCount(static_cast<int>(tokens_.size()));
    for (int row = 0; row < static_cast<int>(tokens_.size()); ++row) {
        const LiveTokens::Token token = tokens_[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, new QTableWidgetItem(Text(token.label)));
        auto* copy = new QPushButton(QStringLiteral("Copy"));
        copy->setObjectName(QStringLiteral("copy-") + Text(token.label));
        copy->setToolTip(QStringLiteral("Copies the token to the clipboard"));
        // The value is captured as a copy, so the button does not depend on tokens_, which may be
        // rearranged before it is clicked. The token reaches the clipboard without appearing in
        // the table.
        connect(copy, &QPushButton::clicked, this, [value = token.value] {
            QGuiApplication::clipboard()->setText(Text(value));
        });
        auto* revoke = new QPushButton(QStringLiteral("Revoke"));
        revoke->setObjectName(QStringLiteral("revoke-") + Text(token.label));
        // Revoking goes by label, not by row, because row numbers shift as soon as an earlier
        // token is removed.
        connect(revoke, &QPushButton::clicked, this, [this, label = token.label] {
            std::erase_if(tokens_, [&label](const LiveTokens::Token& t) { return t.label == label; });
            ShowTokens();
            Q_EMIT Modified();
        });
        table_->setCellWidget(row, 1, copy);
        table_->setCellWidget(row, 2, revoke);
    }
}

void LiveViewPage::Apply()
{
    Settings settings(tree_);
    settings.SetNumber(SettingId::LiveServer, enabled_->isChecked() ? 1 : 0);
    const std::string address = address_->text().trimmed().toStdString();
    // A cleared address field is stored as loopback, so emptying it never opens the server to
    // other machines.
    settings.SetText(SettingId::LiveAddress, address.empty() ? "127.0.0.1" : address);
    settings.SetNumber(SettingId::LivePort, static_cast<std::uint32_t>(port_->value()));
    settings.SetNumber(SettingId::LiveMaxFps, static_cast<std::uint32_t>(fps_->value()));
    settings.SetNumber(SettingId::LiveMaxViewers, static_cast<std::uint32_t>(viewers_->value()));
    settings.SetText(SettingId::LiveCertificate, certificate_->text().trimmed().toStdString());
    settings.SetText(SettingId::LiveKey, key_->text().trimmed().toStdString());
    // Removal must come before writing, since Revoke goes by label alone. Say "phone" is stored
    // with value A and the page now holds it with B: the pair differs, so the entry is revoked
    // here and written with B below. The other way round, Revoke would take away the new token.
    // The loop runs over the copy from Read, so rewriting the group does not disturb it.
    for (const LiveTokens::Token& stored : LiveTokens::Read(tree_)) {
        const bool kept = std::any_of(tokens_.begin(), tokens_.end(), [&](const auto& t) {
            return t.label == stored.label && t.value == stored.value;
        });
        if (!kept)
            LiveTokens::Revoke(tree_, stored.label);
    }
    // Unchanged tokens are written again with the value they already have, which spares a test for
    // which ones are new.
    for (const LiveTokens::Token& token : tokens_)
        tree_.SetString(kLiveTokensGroup, token.label, std::string_view(token.value));
}

}  // namespace stillwave

#include "delivery/ui/HtmlPublisherDialog.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "delivery/DomainHost.h"
#include "delivery/ui/FtpUploadDialog.h"
#include "delivery/ui/VariablePropertiesDialog.h"
#include "imaging/ui/ImageFileDialogs.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace stillwave {
namespace {

namespace fs = std::filesystem;

constexpr char kIntroduction[] =
    "The HTML Publisher will generate HTML pages for you and upload them to your site.  Click "
    "the 'Sample' button to the right to see what the page will look like.  When you're happy, "
    "click the 'Publish' button to upload the pages.";
constexpr char kHelpPage[] = "HTMLPublisher.htm";

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

QColor ToQColor(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

std::uint32_t FromQColor(const QColor& colour)
{
    return static_cast<std::uint32_t>(colour.red()) |
           (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

bool IsFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

QPushButton* Button(const char* text, const char* name)
{
    auto* button = new QPushButton(QString::fromLatin1(text));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

HtmlPublisherDialog::HtmlPublisherDialog(ConfigTree& tree, EventLog& log,
                                         HtmlPublisherSetup setup, QWidget* parent)
    : QDialog(parent),
      tree_(tree),
      log_(log),
      setup_(std::move(setup)),
      publisher_(tree, log, setup_.folders, setup_.sources),
      variables_(LoadPublisherVariables(tree, setup_.video)),
      showMessage_(MessageBoxSink(this)),
      chooseColour_([this](const QColor& initial) -> std::optional<QColor> {
          const QColor chosen = QColorDialog::getColor(initial, this, QStringLiteral("Color"));
          return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
      }),
      editVariable_([this](QString& name, QString& value, bool nameEditable) {
          VariablePropertiesDialog dialog(name, value, nameEditable, this);
          if (dialog.exec() != QDialog::Accepted)
              return false;
          name = dialog.Name();
          value = dialog.Value();
          return true;
      })
{
    setWindowTitle(QStringLiteral("HTML Publisher"));
    auto* introduction = new QLabel(QString::fromLatin1(kIntroduction));
    introduction->setWordWrap(true);

    auto* left = new QVBoxLayout;
    left->addWidget(MakeSchemeControls());
    left->addWidget(MakeBackgroundControls());
    left->addWidget(MakeVariableControls(), 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(MakeButtons());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(introduction);
    layout->addLayout(columns, 1);

    FillSchemes();
    FillBackgroundImages();
    backgroundEnabled_->setChecked(
        SettingsReader(tree_).Switch(SettingId::HTMLEnableBckGrndImage));
    EnableBackgroundImage(backgroundEnabled_->isChecked());
    FillVariables();
    resize(620, 560);
}

QWidget* HtmlPublisherDialog::MakeSchemeControls()
{
    schemes_ = new QComboBox;
    schemes_->setObjectName(QStringLiteral("schemes"));
    connect(schemes_, &QComboBox::currentIndexChanged, this, &HtmlPublisherDialog::ChooseScheme);
    auto* box = new QGroupBox(QStringLiteral("Scheme"));
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(schemes_);
    return box;
}

QWidget* HtmlPublisherDialog::MakeBackgroundControls()
{
    backgroundEnabled_ = new QCheckBox(QStringLiteral("Background Image"));
    backgroundEnabled_->setObjectName(QStringLiteral("backgroundEnabled"));
    backgroundImages_ = new QComboBox;
    backgroundImages_->setObjectName(QStringLiteral("backgroundImages"));
    backgroundPath_ = new QLineEdit;
    backgroundPath_->setObjectName(QStringLiteral("backgroundPath"));
    browse_ = Button("...", "browse");
    connect(backgroundEnabled_, &QCheckBox::toggled, this, [this](bool ticked) {
        Settings(tree_).SetNumber(SettingId::HTMLEnableBckGrndImage, ticked ? 1 : 0);
        if (ticked)
            variables_.SetText("Background_Image",
                               FileNameOf(backgroundPath_->text().toStdString()));
        else
            variables_.Remove("Background_Image");
        EnableBackgroundImage(ticked);
        FillVariables();
    });
    connect(backgroundImages_, &QComboBox::currentIndexChanged, this,
            &HtmlPublisherDialog::ChooseBackgroundImage);
    connect(backgroundPath_, &QLineEdit::textEdited, this,
            &HtmlPublisherDialog::EditBackgroundPath);
    connect(browse_, &QPushButton::clicked, this, &HtmlPublisherDialog::BrowseBackgroundImage);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(backgroundPath_, 1);
    pathRow->addWidget(browse_);
    auto* box = new QGroupBox;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(backgroundEnabled_);
    layout->addWidget(backgroundImages_);
    layout->addLayout(pathRow);
    return box;
}

QWidget* HtmlPublisherDialog::MakeVariableControls()
{
    list_ = new QTreeWidget;
    list_->setObjectName(QStringLiteral("variables"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Value")});
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        EditVariable(list_->indexOfTopLevelItem(item));
    });

    auto* edit = Button("Edit", "edit");
    auto* add = Button("Add", "add");
    auto* remove = Button("Remove", "remove");
    // Present for schemes of one's own, but not offered: the shipped schemes need no more.
    add->hide();
    remove->hide();
    const auto currentRow = [this] { return list_->indexOfTopLevelItem(list_->currentItem()); };
    connect(edit, &QPushButton::clicked, this, [this, currentRow] { EditVariable(currentRow()); });
    connect(add, &QPushButton::clicked, this, &HtmlPublisherDialog::AddVariable);
    connect(remove, &QPushButton::clicked, this,
            [this, currentRow] { RemoveVariable(currentRow()); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    return box;
}

QWidget* HtmlPublisherDialog::MakeButtons()
{
    auto* sample = Button("Sample", "sample");
    auto* publish = Button("Publish", "publish");
    auto* openSite = Button("Open Site", "openSite");
    auto* help = Button("Help", "help");
    auto* done = Button("Done", "done");
    connect(sample, &QPushButton::clicked, this, &HtmlPublisherDialog::Sample);
    connect(publish, &QPushButton::clicked, this, [this] { Publish(); });
    connect(openSite, &QPushButton::clicked, this, &HtmlPublisherDialog::OpenSite);
    connect(help, &QPushButton::clicked, this, &HtmlPublisherDialog::Help);
    connect(done, &QPushButton::clicked, this, &HtmlPublisherDialog::Done);

    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {sample, publish, openSite, help})
        layout->addWidget(button);
    layout->addStretch();
    layout->addWidget(done);
    return box;
}

void HtmlPublisherDialog::FillSchemes()
{
    filling_ = true;
    schemes_->clear();
    for (const std::string& scheme : publisher_.Schemes())
        schemes_->addItem(ToQt(scheme));
    const QString stored = ToQt(SettingsReader(tree_).Text(SettingId::HTMLScheme));
    const int index = schemes_->findText(stored, Qt::MatchFixedString);
    schemes_->setCurrentIndex(index);
    filling_ = false;
    // The list shows a scheme; that is the one "Sample" and "Publish" use.
    if (index < 0 && schemes_->count() > 0) {
        const int offered = schemes_->findText(QString::fromLatin1(HtmlPublisher::kDefaultScheme));
        schemes_->setCurrentIndex(offered < 0 ? 0 : offered);
    }
}

void HtmlPublisherDialog::ChooseScheme(int index)
{
    if (filling_ || index < 0)
        return;
    Settings(tree_).SetText(SettingId::HTMLScheme, schemes_->itemText(index).toStdString());
}

void HtmlPublisherDialog::FillBackgroundImages()
{
    const SettingsReader settings(tree_);
    const bool stored = settings.Has(SettingId::HTMLBckGrndImage);
    const std::string path = settings.Text(SettingId::HTMLBckGrndImage);
    const std::string folder =
        stored ? fs::path(path).parent_path().string() : publisher_.BackgroundImagesFolder();
    filling_ = true;
    backgroundImages_->clear();
    for (const std::string& name : BackgroundImageNames(folder))
        backgroundImages_->addItem(ToQt(name), ToQt(JoinPath(folder, name)));
    backgroundImages_->setCurrentIndex(stored ? backgroundImages_->findData(ToQt(path)) : -1);
    filling_ = false;
    if (stored && backgroundPath_->text() != ToQt(path))
        backgroundPath_->setText(ToQt(path));
}

void HtmlPublisherDialog::ChooseBackgroundImage(int index)
{
    if (filling_ || index < 0)
        return;
    const std::string path = backgroundImages_->itemData(index).toString().toStdString();
    Settings(tree_).SetText(SettingId::HTMLBckGrndImage, path);
    backgroundPath_->setText(ToQt(path));
    variables_.SetText("Background_Image", FileNameOf(path));
    FillVariables();
}

void HtmlPublisherDialog::BrowseBackgroundImage()
{
    const QString chosen = AskOpenImageFileName(this, backgroundPath_->text());
    if (chosen.isEmpty())
        return;
    Settings(tree_).SetText(SettingId::HTMLBckGrndImage, chosen.toStdString());
    backgroundPath_->setText(chosen);
    FillBackgroundImages();
}

void HtmlPublisherDialog::EditBackgroundPath(const QString& text)
{
    const std::string path = text.toStdString();
    if (!IsFile(path))
        return;
    Settings(tree_).SetText(SettingId::HTMLBckGrndImage, path);
    FillBackgroundImages();
}

void HtmlPublisherDialog::EnableBackgroundImage(bool enabled)
{
    backgroundImages_->setEnabled(enabled);
    backgroundPath_->setEnabled(enabled);
    browse_->setEnabled(enabled);
}

void HtmlPublisherDialog::FillVariables()
{
    const int current = list_->indexOfTopLevelItem(list_->currentItem());
    list_->clear();
    for (const NamedValueList::Entry& entry : variables_.Entries()) {
        auto* item = new QTreeWidgetItem(list_, {ToQt(entry.name), ToQt(entry.ValueText())});
        PaintRow(*item, entry);
    }
    if (current >= 0 && current < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(current));
}

// A colour value is shown on its own colour, in white where that colour is dark.
void HtmlPublisherDialog::PaintRow(QTreeWidgetItem& item, const NamedValueList::Entry& entry)
{
    const std::string value = entry.ValueText();
    if (value.empty() || value[0] != '#')
        return;
    const std::optional<std::uint32_t> colour = ReadColour(value);
    if (!colour)
        return;
    item.setBackground(1, ToQColor(*colour));
    item.setForeground(1, IsDarkColour(*colour) ? QColor(Qt::white) : QColor(Qt::black));
}

void HtmlPublisherDialog::EditVariable(int row)
{
    if (row < 0 || row >= static_cast<int>(variables_.Size()))
        return;
    const NamedValueList::Entry entry = variables_.Entries()[static_cast<std::size_t>(row)];
    const std::string value = entry.ValueText();
    if (!value.empty() && value[0] == '#') {
        const std::optional<QColor> chosen =
            chooseColour_(ToQColor(ReadColour(value).value_or(0)));
        if (chosen)
            variables_.SetText(entry.name, ColourText(FromQColor(*chosen)));
    } else {
        QString name = ToQt(entry.name);
        QString edited = ToQt(value);
        if (!editVariable_(name, edited, false))
            return;
        std::string text = edited.toStdString().substr(0, kMaxVariableValueLength);
        // A "#" would make the value a colour, which this box does not edit.
        if (!text.empty() && text[0] == '#')
            text[0] = '_';
        variables_.SetText(entry.name, text);
    }
    FillVariables();
}

void HtmlPublisherDialog::AddVariable()
{
    QString name;
    QString value;
    if (!editVariable_(name, value, true) || name.isEmpty())
        return;
    std::string text = value.toStdString().substr(0, kMaxVariableValueLength);
    if (!text.empty() && text[0] == '#') {
        if (const std::optional<std::uint32_t> colour = ReadColour(text))
            text = ColourText(*colour);
    }
    variables_.SetText(name.toStdString(), text);
    FillVariables();
}

void HtmlPublisherDialog::RemoveVariable(int row)
{
    if (row < 0 || row >= static_cast<int>(variables_.Size()))
        return;
    const std::string name = variables_.Entries()[static_cast<std::size_t>(row)].name;
    if (IsFixedVariable(name)) {
        showMessage_(QMessageBox::Information, windowTitle(),
                     QString::fromLatin1(kFixedVariableRefusal));
        return;
    }
    variables_.Remove(name);
    FillVariables();
}

void HtmlPublisherDialog::Sample()
{
    const HtmlPublisher::Result result = publisher_.GenerateSite(variables_, true);
    FillVariables();
    if (result == HtmlPublisher::Result::NoSampleFolder) {
        showMessage_(QMessageBox::Warning, windowTitle(), ToQt(publisher_.Failure()));
        return;
    }
    // Opened even when the scheme was missing: the browser then says that the page is.
    Open(QUrl::fromLocalFile(ToQt(JoinPath(publisher_.SampleFolder(), HtmlPublisher::kMainPage))));
}

bool HtmlPublisherDialog::Publish()
{
    const HtmlPublisher::Result result = publisher_.GenerateSite(variables_, false);
    FillVariables();
    if (result != HtmlPublisher::Result::Done) {
        // Whatever the folder still holds is no site of the settings shown: nothing goes up.
        showMessage_(QMessageBox::Warning, windowTitle(),
                     QStringLiteral("Nothing was published.\n\n") + ToQt(publisher_.Failure()));
        return false;
    }
    FtpUploadDialog upload(tree_, log_, this);
    if (!upload.SetFolder(publisher_.SampleFolder()))
        return false;
    if (uploadHook_)
        uploadHook_(upload);
    upload.exec();
    return upload.Completed();
}

void HtmlPublisherDialog::OpenSite()
{
    const SettingsReader settings(tree_);
    const std::string address =
        SiteAddress(settings.Text(SettingId::Domain), settings.Text(SettingId::WebSiteUrl),
                    settings.Text(SettingId::HtmlRootDirectory), HtmlPublisher::kMainPage);
    if (!address.empty())
        Open(QUrl(ToQt(address)));
}

void HtmlPublisherDialog::Help()
{
    Open(QUrl::fromLocalFile(ToQt(publisher_.HelpPage(kHelpPage))));
}

void HtmlPublisherDialog::Done()
{
    SavePublisherVariables(tree_, variables_);
    accept();
}

void HtmlPublisherDialog::Open(const QUrl& address)
{
    if (setup_.opener)
        setup_.opener(address);
}

}  // namespace stillwave

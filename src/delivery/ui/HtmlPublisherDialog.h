#pragma once

#include "delivery/HtmlPublisher.h"
#include "delivery/PublisherVariables.h"
#include "delivery/UrlOpener.h"
#include "delivery/ui/MessageSink.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace stillwave {

class ConfigTree;
class EventLog;
class FtpUploadDialog;

// What the "HTML Publisher" needs from the program: its folders, the capture side, the size of
// the video window the pages are laid out for, and how to open pages in the browser.
struct HtmlPublisherSetup {
    PublisherFolders folders;
    PublisherSources sources;
    VideoSize video;
    UrlOpener opener;
};

// "HTML Publisher": the scheme, an optional background image and the template variables of the
// webcam's site; "Sample" builds the site with the current pictures and opens it in the browser,
// "Publish" builds it and uploads it to the FTP folder, "Open Site" opens the published page.
// The scheme and background settings are stored as they are chosen; the variables when "Done"
// is pressed.
class HtmlPublisherDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a colour; none when cancelled.
    using ColourChooser = std::function<std::optional<QColor>(const QColor& initial)>;
    // Asks for a variable's name and value (the name read-only unless `nameEditable`); false
    // when cancelled.
    using VariableEditor = std::function<bool(QString& name, QString& value, bool nameEditable)>;

    // The tree and the log must outlive the dialog.
    HtmlPublisherDialog(ConfigTree& tree, EventLog& log, HtmlPublisherSetup setup,
                        QWidget* parent = nullptr);

    // Seams for tests; the program uses the system's dialogs.
    void SetMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }
    void SetColourChooser(ColourChooser chooser) { chooseColour_ = std::move(chooser); }
    void SetVariableEditor(VariableEditor editor) { editVariable_ = std::move(editor); }
    // Called with the upload dialog before "Publish" runs it.
    void SetUploadHook(std::function<void(FtpUploadDialog&)> hook) { uploadHook_ = std::move(hook); }

    // The buttons.
    void Sample();
    bool Publish();  // true when the whole site went up
    void OpenSite();
    void Help();
    void Done();
    // The variable commands, on a row of the list.
    void EditVariable(int row);
    void AddVariable();
    void RemoveVariable(int row);

    const NamedValueList& Variables() const { return variables_; }
    HtmlPublisher& Publisher() { return publisher_; }

private:
    QWidget* MakeSchemeControls();
    QWidget* MakeBackgroundControls();
    QWidget* MakeVariableControls();
    QWidget* MakeButtons();
    void FillSchemes();
    void ChooseScheme(int index);
    void FillBackgroundImages();
    void ChooseBackgroundImage(int index);
    void BrowseBackgroundImage();
    void EditBackgroundPath(const QString& text);
    void EnableBackgroundImage(bool enabled);
    void FillVariables();
    static void PaintRow(QTreeWidgetItem& item, const NamedValueList::Entry& entry);
    void Open(const QUrl& address);

    ConfigTree& tree_;
    EventLog& log_;
    HtmlPublisherSetup setup_;
    HtmlPublisher publisher_;
    NamedValueList variables_;
    MessageSink showMessage_;
    ColourChooser chooseColour_;
    VariableEditor editVariable_;
    std::function<void(FtpUploadDialog&)> uploadHook_;

    QComboBox* schemes_ = nullptr;
    QCheckBox* backgroundEnabled_ = nullptr;
    QComboBox* backgroundImages_ = nullptr;
    QLineEdit* backgroundPath_ = nullptr;
    QPushButton* browse_ = nullptr;
    QTreeWidget* list_ = nullptr;
    bool filling_ = false;  // the lists are being filled: their signals are no choice
};

}  // namespace stillwave

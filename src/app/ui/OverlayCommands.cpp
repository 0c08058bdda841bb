#include "app/ui/OverlayCommands.h"

#include "app/ui/MainWindow.h"
#include "app/ui/SvgIcon.h"
#include "app/ui/UndoCommands.h"
#include "compose/FramePipeline.h"
#include "compose/ui/CStillwaveView.h"
#include "compose/ui/VideoWindow.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "imaging/ui/ImageFileDialogs.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "overlay/OverlayFile.h"
#include "overlay/OverlaySet.h"
#include "overlay/ui/OverlayCursors.h"
#include "overlay/ui/PropertiesWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QToolBar>

#include <iterator>

namespace stillwave {
namespace {

struct Tool {
    ElementType kind;
    const char* text;
    const char* icon;
};

constexpr Tool kTools[] = {
    {ElementType::Text, "Text", "overlay-text"},
    {ElementType::Time, "Time", "overlay-time"},
    {ElementType::Date, "Date", "overlay-date"},
    {ElementType::Rectangle, "Rectangle", "overlay-rectangle"},
    {ElementType::Picture, "Image", "overlay-picture"},
    {ElementType::Watermark, "Watermark", "overlay-watermark"},
};

// Shown as Qt writes filters; "All Files" matches every name, those without a dot too.
constexpr FileFilter kOverlayFilters[] = {
    {"Orvello Overlay (*.oro)", "*.oro"},
    {"All Files (*.*)", nullptr},
};

QString OverlayFilter()
{
    return QtNameFilters(kOverlayFilters).join(QStringLiteral(";;"));
}

}  // namespace

OverlayCommands::OverlayCommands(MainWindow& window, ConfigTree& tree, OverlaySet& overlays,
                                 FramePipeline& pipeline, std::string programFolder,
                                 std::string dataFolder)
    : QObject(&window),
      window_(window),
      tree_(tree),
      overlays_(overlays),
      pipeline_(&pipeline),
      programFolder_(std::move(programFolder)),
      dataFolder_(std::move(dataFolder))
{
    CreateToolsBar();
    propertiesWindow_ = new PropertiesWindow(overlays_, tree_, programFolder_,
                                             [this] { PropertiesChanged(); }, &window_);
    properties_ = propertiesWindow_;
    auto edit = [this](void (MainWindow::*signal)(), void (OverlayEditor::*run)(), Command id) {
        connect(&window_, signal, this, [this, run] {
            if (!editor_)
                return;
            editor_->ResetPastePoint();
            (editor_->*run)();
        });
        window_.EnableCommand(id);
    };
    edit(&MainWindow::CutRequested, &OverlayEditor::Cut, Command::Cut);
    edit(&MainWindow::CopyRequested, &OverlayEditor::Copy, Command::Copy);
    edit(&MainWindow::PasteRequested, &OverlayEditor::Paste, Command::Paste);
    edit(&MainWindow::DeleteRequested, &OverlayEditor::Delete, Command::Delete);
    edit(&MainWindow::DuplicateRequested, &OverlayEditor::Duplicate, Command::Duplicate);
    connect(&window_, &MainWindow::PropertiesRequested, this, [this] {
        properties_->ShowProperties(editor_ ? editor_->Current() : nullptr, true);
    });
    window_.EnableCommand(Command::Properties);
    connect(&window_, &MainWindow::NewOverlayRequested, this, &OverlayCommands::NewOverlay);
    connect(&window_, &MainWindow::LoadOverlayRequested, this, &OverlayCommands::LoadOverlay);
    connect(&window_, &MainWindow::SaveOverlayRequested, this, &OverlayCommands::SaveOverlay);
    window_.EnableCommand(Command::NewOverlay);
    window_.EnableCommand(Command::LoadOverlay);
    window_.EnableCommand(Command::SaveOverlay);
}

void OverlayCommands::CreateToolsBar()
{
    toolsBar_ = new QToolBar(tr("Overlay Tools"), &window_);
    toolsBar_->setObjectName(QStringLiteral("overlayTools"));
    toolsBar_->setOrientation(Qt::Vertical);
    toolsBar_->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea);
    toolsBar_->setFloatable(false);
    window_.addToolBar(Qt::LeftToolBarArea, toolsBar_);
    // One latched button at most; clicking the latched one releases it.
    tools_ = new QActionGroup(toolsBar_);
    tools_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const Tool& tool : kTools) {
        QAction* action = toolsBar_->addAction(
            SvgIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(tool.icon))),
            tr(tool.text));
        action->setCheckable(true);
        action->setData(static_cast<int>(tool.kind));
        tools_->addAction(action);
    }
    // While a kind is armed the bar shows its cursor too, as the video window does.
    connect(tools_, &QActionGroup::triggered, this, [this](QAction* action) {
        const ElementType kind = action->isChecked()
                                     ? static_cast<ElementType>(action->data().toInt())
                                     : ElementType::None;
        overlays_.SetPlacementKind(kind);
        if (auto cursor = CursorFor(kind))
            toolsBar_->setCursor(*cursor);
        else
            toolsBar_->unsetCursor();
    });

    QAction* toggle = window_.Action(Command::OverlayTools);
    toggle->setChecked(true);
    connect(&window_, &MainWindow::OverlayToolsRequested, this,
            [this, toggle] { toolsBar_->setVisible(toggle->isChecked()); });
    connect(toolsBar_, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
    window_.EnableCommand(Command::OverlayTools);
}

void OverlayCommands::AttachView(CStillwaveView& view)
{
    view_ = &view;
    connect(&view, &CStillwaveView::VideoWindowCreated, this, &OverlayCommands::AttachWindow);
    if (view.Window())
        AttachWindow(view.Window());
}

void OverlayCommands::AttachWindow(VideoWindow* window)
{
    OverlayEditor::Hooks hooks;
    hooks.recompose = [this] { Recompose(); };
    hooks.fixedDrawingOrder = [this] {
        return SettingsReader(tree_).Switch(SettingId::FixedDrawingOrder);
    };
    hooks.properties = properties_;
    hooks.edited = [this](std::uintptr_t mergeKey) { NotifyEdited(mergeKey); };
    hooks.programFolder = dataFolder_;
    hooks.inactiveCaptionColor = [] {
        const QColor c = QPalette().color(QPalette::Inactive, QPalette::Highlight);
        return static_cast<std::uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
    }();
    QPointer<VideoWindow> video(window);
    hooks.toPicture = [video](QPointF point) {
        return video ? video->ToPicture(point) : point.toPoint();
    };
    hooks.pictureSize = [video] { return video ? video->PictureSize() : QSize(); };
    auto* editor = new OverlayEditor(overlays_, window, view_, std::move(hooks));
    editor_ = editor;
    window->SetMarkPainter([editor](QPainter& painter) { editor->PaintMarks(painter); });
    connect(window, &VideoWindow::FilesDropped, editor,
            [editor](const QStringList& paths, const QPoint& at) { editor->DropFiles(paths, at); });
    connect(editor, &OverlayEditor::Disarmed, this, &OverlayCommands::ReleaseTool);
}

void OverlayCommands::ReleaseTool()
{
    if (QAction* latched = tools_->checkedAction())
        latched->setChecked(false);
    toolsBar_->unsetCursor();
}

void OverlayCommands::Recompose()
{
    if (pipeline_)
        pipeline_->Compose(true);
}

void OverlayCommands::NotifyEdited(std::uintptr_t mergeKey)
{
    if (edited_)
        edited_(mergeKey);
}

// A field of the Properties window changed the current element: the picture and the selection
// follow it, and a run of changes through one field (typing, a slider) is one step.
void OverlayCommands::PropertiesChanged()
{
    Recompose();
    if (editor_)
        editor_->SyncSelection();
    NotifyEdited(FocusMergeKey());
}

void OverlayCommands::AfterRestore()
{
    if (editor_)
        editor_->SyncSelection();
    properties_->ShowProperties(editor_ ? editor_->Current() : nullptr, false);
    properties_->RefreshProperties();
    Recompose();
}

bool OverlayCommands::Confirm(const QString& text)
{
    if (question_)
        return question_(text);
    return QMessageBox::question(&window_, tr("New Overlay"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void OverlayCommands::Complain(const QString& text)
{
    if (complaint_)
        complaint_(text);
    else
        QMessageBox::warning(&window_, tr("Overlay"), text);
}

QString OverlayCommands::StartFolder() const
{
    const std::string stored = SettingsReader(tree_).Text(SettingId::OverlayPath);
    if (!stored.empty())
        return QString::fromStdString(stored);
    const QString overlays = QString::fromStdString(programFolder_) + QStringLiteral("/Overlays");
    QDir().mkpath(overlays);
    return overlays;
}

bool OverlayCommands::NewOverlay()
{
    if (overlays_.Count() > 0 &&
        !Confirm(tr("Remove every element of the present overlay? Undo brings them back.")))
        return false;
    ReplaceSet([this] { overlays_.Clear(); });
    return true;
}

void OverlayCommands::ReplaceSet(const std::function<void()>& replace)
{
    // Nothing may point into the set while its elements go.
    properties_->CloseProperties();
    if (editor_)
        editor_->Forget();
    replace();
    ReleaseTool();
    Recompose();
    NotifyEdited(0);
}

bool OverlayCommands::LoadOverlay()
{
    const QString start = StartFolder();
    const QString path = chooser_ ? chooser_(false, start)
                                  : QFileDialog::getOpenFileName(&window_, tr("Load Overlay"),
                                                                 start, OverlayFilter());
    if (path.isEmpty())
        return false;
    // Tried on a scratch set first, so that a file that is not an overlay keeps the present set.
    OverlaySet trial;
    const overlay_file::LoadResult result = overlay_file::LoadOverlayOnly(path.toStdString(), trial);
    if (result == overlay_file::LoadResult::TooManyElements) {
        if (log_)
            log_->Post("Overlay", overlay_file::kTooManyElementsMessage, path.toStdString(),
                       kSeverityWarning);
        Complain(tr("%1 holds more than %2 overlay elements, more than the live picture can "
                    "draw; the present overlay is kept.")
                     .arg(path)
                     .arg(overlay_file::kMaxElements));
        return false;
    }
    if (result != overlay_file::LoadResult::Loaded) {
        Complain(tr("%1 is not an overlay file; the present overlay is kept.").arg(path));
        return false;
    }
    Settings(tree_).SetText(SettingId::OverlayPath, QFileInfo(path).absolutePath().toStdString());
    ReplaceSet([this, &path] { overlays_.LoadFile(path.toStdString()); });
    return true;
}

bool OverlayCommands::SaveOverlay()
{
    const QString start = StartFolder();
    QString path = chooser_ ? chooser_(true, start)
                            : QFileDialog::getSaveFileName(&window_, tr("Save Overlay"), start,
                                                           OverlayFilter());
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".oro");
    std::string reason;
    if (!overlays_.SaveFile(path.toStdString(), &reason)) {
        Complain(tr("The overlay could not be saved to %1: %2")
                     .arg(path, QString::fromStdString(reason)));
        return false;
    }
    Settings(tree_).SetText(SettingId::OverlayPath, QFileInfo(path).absolutePath().toStdString());
    return true;
}

}  // namespace stillwave

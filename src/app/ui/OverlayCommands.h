#pragma once

#include "overlay/ui/OverlayEditor.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

class QActionGroup;
class QToolBar;

namespace stillwave {

class CStillwaveView;
class ConfigTree;
class EventLog;
class FramePipeline;
class MainWindow;
class OverlaySet;
class PropertiesWindow;
class VideoWindow;

// The overlay commands of the main window: the Edit menu on the video window's editor, the
// "Overlay Tools" bar that arms a kind of element, and New, Load and Save Overlay.
class OverlayCommands : public QObject {
    Q_OBJECT
public:
    // Asks for a file: for saving or loading, starting in `start`; empty when cancelled.
    using FileChooser = std::function<QString(bool save, const QString& start)>;
    // Tells the user why a command failed.
    using Complaint = std::function<void(const QString& text)>;
    // Asks the user to confirm; true to go on.
    using Question = std::function<bool(const QString& text)>;
    // Called after every finished edit of the set; see OverlayEditor::Hooks::edited.
    using Edited = std::function<void(std::uintptr_t mergeKey)>;

    // `programFolder` holds "Overlays"; `dataFolder` the shipped picture folders.
    OverlayCommands(MainWindow& window, ConfigTree& tree, OverlaySet& overlays,
                    FramePipeline& pipeline, std::string programFolder, std::string dataFolder);

    // Puts an editor on every video window the view makes, the present one included.
    void AttachView(CStillwaveView& view);
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    void SetComplaint(Complaint complaint) { complaint_ = std::move(complaint); }
    void SetQuestion(Question question) { question_ = std::move(question); }
    void SetEditedHook(Edited edited) { edited_ = std::move(edited); }
    // The set was given back an earlier state (undo, redo): selection, Properties window and
    // picture follow it.
    void AfterRestore();
    // Where a refused overlay file is recorded besides the complaint; none until set.
    void SetEventLog(EventLog* log) { log_ = log; }
    // Where editing calls on the Properties window; a hook that does nothing until set.
    void SetPropertiesHook(PropertiesHook* hook) { properties_ = hook; }

    QToolBar* ToolsBar() const { return toolsBar_; }
    // The Properties window the editor follows; its image effects hook is wired by the caller.
    PropertiesWindow* Properties() const { return propertiesWindow_; }
    OverlayEditor* Editor() const { return editor_; }

    // Shutdown ends the pipeline before the window that owns these commands; from then on
    // editing recomposes nothing.
    void ForgetPipeline() { pipeline_ = nullptr; }

    // With elements present it asks first; false when the user keeps them.
    bool NewOverlay();
    // Replaces the set through `replace` (a reload from disk): the editor and the Properties
    // window let go of its elements first, and the change is one step of the history.
    void ReplaceSet(const std::function<void()>& replace);
    bool LoadOverlay();
    bool SaveOverlay();

private:
    void AttachWindow(VideoWindow* window);
    void CreateToolsBar();
    void ReleaseTool();
    void Recompose();
    QString StartFolder() const;
    void Complain(const QString& text);
    bool Confirm(const QString& text);
    void NotifyEdited(std::uintptr_t mergeKey);
    void PropertiesChanged();

    MainWindow& window_;
    ConfigTree& tree_;
    OverlaySet& overlays_;
    FramePipeline* pipeline_;
    std::string programFolder_;
    std::string dataFolder_;
    QPointer<CStillwaveView> view_;
    QPointer<OverlayEditor> editor_;
    QToolBar* toolsBar_ = nullptr;
    QActionGroup* tools_ = nullptr;
    PropertiesHook noProperties_;
    PropertiesHook* properties_ = &noProperties_;
    PropertiesWindow* propertiesWindow_ = nullptr;  // the main window's child
    EventLog* log_ = nullptr;
    FileChooser chooser_;
    Complaint complaint_;
    Question question_;
    Edited edited_;
};

}  // namespace stillwave

#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace stillwave {

class Settings;
class SettingsReader;
class SoundPlayer;

// The "Sounds" page: whether a sound plays after an upload and on motion, and which wave file
// (empty: the built-in sound). Each row's path, browse and play buttons work only while its
// check box is ticked.
class SoundsPage : public QWidget {
    Q_OBJECT
public:
    explicit SoundsPage(const SettingsReader& settings, QWidget* parent = nullptr);
    ~SoundsPage() override;

    void Apply(Settings& settings) const;

Q_SIGNALS:
    // The user changed something; the settings dialog enables its Apply button.
    void Modified();

private:
    struct Row {
        QCheckBox* enable = nullptr;
        QLineEdit* path = nullptr;
        QPushButton* browse = nullptr;
        QPushButton* play = nullptr;
        std::unique_ptr<SoundPlayer> player;  // the built-in sound when the path is empty
    };

    QWidget* MakeRow(Row& row, const char* text, const char* name, std::string builtInWave);
    void UpdateEnabled(Row& row);
    void Browse(Row& row);
    static void Play(Row& row);

    Row upload_;
    Row motion_;
};

}  // namespace stillwave

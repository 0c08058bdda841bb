#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QSlider;

namespace stillwave {

class Settings;

// The "JPEG Settings" page of the settings dialog: the quality the JPEG encoder uses, 1..100, on
// a slider and in a box beside it; both show the same number, the one stored as "JpegQuality".
class JpegSettingsPage : public QWidget {
    Q_OBJECT
public:
    JpegSettingsPage(const Settings& settings, QWidget* parent = nullptr);

    // Stores the typed quality as "JpegQuality" as a reader would take it (0 or an empty box
    // becomes 52, more than 100 becomes 100), and shows what was stored.
    void Apply(Settings& settings);

    // The quality the page would store.
    std::uint8_t QualityToStore() const;

Q_SIGNALS:
    // The page differs from what is stored; the settings dialog enables its Apply button.
    void Modified();

private:
    void OnSliderAction(int action);
    void OnSliderReleased();
    void OnTextEdited(const QString& text);
    void ShowQuality(int quality);

    QSlider* slider_;
    QLineEdit* quality_;
};

}  // namespace stillwave

#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QSlider;

namespace stillwave {

class Settings;

// The "JPEG Settings" page of the settings dialog: the quality byte on a 0..255 slider, shown
// and typed as a percentage.
class JpegSettingsPage : public QWidget {
    Q_OBJECT
public:
    JpegSettingsPage(const Settings& settings, QWidget* parent = nullptr);

    // Stores the typed percentage as "JpegQuality" (255 at most; 0 becomes 52).
    void Apply(Settings& settings) const;

    // The byte the page would store.
    std::uint8_t QualityToStore() const;

Q_SIGNALS:
    // The page differs from what is stored; the settings dialog enables its Apply button.
    void Modified();

private:
    void OnSliderAction(int action);
    void OnSliderReleased();
    void OnTextEdited(const QString& text);
    void ShowPercent(int sliderPosition);

    QSlider* slider_;
    QLineEdit* percent_;
};

}  // namespace stillwave

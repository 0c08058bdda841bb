#pragma once

#include <QFrame>

#include <cstdint>

namespace stillwave {

// A plain area painted all over in one colour, beside a page's colour button.
class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    // 0x00BBGGRR; repaints.
    void SetColor(std::uint32_t color);
    std::uint32_t Color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint32_t color_ = 0;
};

QColor ToQColor(std::uint32_t color);
std::uint32_t FromQColor(const QColor& color);

}  // namespace stillwave

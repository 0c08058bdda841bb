/*
 * Makes the pictures and times that the archive tests feed in, and counts the temporaries a write
 * may leave behind.
 */
#include "ArchiveTestSupport.h"

#include "imaging/Picture.h"

#include <QImage>
#include <QPainter>

#include <filesystem>

namespace stillwave::test {

std::string JpegPicture(int width, int height, int shade)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 140));
    QPainter painter(&image);
    // Width and height must exceed 16 for the remainders to work. At 160x120, shade 19 puts the
    // square's corner at 133, 57.
    painter.fillRect((shade * 7) % (width - 16), (shade * 3) % (height - 16), 16, 16,
                     QColor(250, 240, 200));
    painter.end();
    Picture picture(image);
    std::string bytes;
    picture.Encode(ImageType::Jpeg, bytes);
    return bytes;
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

int TemporariesUnder(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.path().filename().string().starts_with(".stillwave-");
    return count;
}

}  // namespace stillwave::test

#pragma once

#include <QColor>

#include <ctime>
#include <string>

namespace stillwave::test {

// A JPEG of one colour with a lighter square whose place follows `shade`, so that pictures
// differ from each other.
std::string JpegPicture(int width, int height, int shade);
// Local time of the given date and time of day.
std::time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// Hidden write temporaries anywhere under `folder`.
int TemporariesUnder(const std::string& folder);

}  // namespace stillwave::test

#pragma once

#include <ctime>
#include <string>

namespace stillwave {

// The live page of our own: the stream, the status as a table and the time of the picture.
// Without script it shows all of it as of the request; its script (LiveScript) keeps the status
// and the time fresh. It holds nothing but what status.json says and the picture's time.
namespace live_page {

// `statusJson` is flattened into "camera.width: 640" rows; `taken` 0: no picture yet.
std::string Html(const std::string& statusJson, std::time_t taken);
const char* Script();
const char* Style();
// The page's icon (SVG), so a browser asks for no other.
const char* Icon();

}  // namespace live_page
}  // namespace stillwave

#pragma once

#include <string>
#include <utility>
#include <vector>

namespace stillwave::test {

// A message file as Python's email package reads it (mail_parts.py): what a mail program sees.
struct MailParts {
    struct Part {
        std::string type;
        std::string charset;
        std::string fileName;
        std::string disposition;
        std::string encoding;
        std::string text;  // text parts, decoded
        std::string data;  // other parts, decoded bytes
    };

    std::string error;  // why the file could not be read; empty when it was
    std::vector<std::string> defects;
    std::vector<std::pair<std::string, std::string>> headers;  // decoded values
    std::string preamble;
    std::vector<Part> parts;
    int longestLine = 0;
    int bareLineEnds = 0;

    std::vector<std::string> HeaderNames() const;
    std::string Header(const std::string& name) const;  // the first of that name, or ""
};

MailParts ReadMailParts(const std::string& path);

// The width and height of a JPEG picture; (0, 0) when it does not decode.
std::pair<int, int> JpegSize(const std::string& bytes);

}  // namespace stillwave::test

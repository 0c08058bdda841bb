/*
 * Supplies the page for the FTP test and puts typed folder paths into the form with "/".
 */
#include "delivery/FtpTestPage.h"

namespace stillwave {

std::string_view FtpTestPageContent()
{
    return "<html>\r\n<body bgcolor=\"#C0C0C0\">\r\n\t<hr>\r\n\t\t<font size=\"5\">\r\n"
           "\t\tCongratulations, Your FTP connection works correctly!\r\n\t\t</font>\r\n"
           "\t<hr>\r\n</body>\r\n</html>\r\n";
}

std::string SlashSingleBackslashes(std::string_view path)
{
    std::string result;
    result.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        if (path[i] != '\\') {
            result += path[i++];
            continue;
        }
        // Each run of backslashes is measured as a whole and judged by its own length, so
        // "\\server\pics" becomes "\\server/pics".
        std::size_t run = i;
        while (run < path.size() && path[run] == '\\')
            ++run;
        if (run - i == 1)
            result += '/';
        else
            result.append(path.substr(i, run - i));
        i = run;
    }
    return result;
}

}  // namespace stillwave

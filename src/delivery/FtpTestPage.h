#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// The small page the folders page's "Test" uploads into the FTP folder and then opens on the
// web site: seeing it in the browser proves that the server, the login and both folders are right.
inline constexpr char kFtpTestFileName[] = "OrvelloFtpTestFile_SafeToDelete.htm";
std::string_view FtpTestPageContent();

// Users coming from other systems type folders with "\": each single backslash becomes "/",
// while a run of two or more (a share name such as \\server\path) is kept as typed.
std::string SlashSingleBackslashes(std::string_view path);

}  // namespace stillwave

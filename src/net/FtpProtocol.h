#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stillwave {

// What the FTP client waits for: the reply to the command it sent last. The upload steps run in
// this order; PWD, MKD and CWD only when the upload goes to another folder than the one before,
// the level MKDs and a second CWD only when a folder of several levels could not be entered,
// DELE tmp_name only when an earlier upload of the name failed after its STOR, TYPE I only with
// the first upload of a connection, and the last three only when the server would not rename
// onto an existing file.
enum class FtpStep {
    Idle,             // no connection
    Greeting,         // 220 once connected
    AuthTls,          // 234 to AUTH TLS: TLS starts (refused: the security setting decides)
    ProtectionBuffer, // 200 to PBSZ 0
    Protection,       // 200 to PROT P: data connections use TLS too
    User,             // 331 to USER
    Password,         // 230 to PASS
    Ready,            // logged in, no upload: nothing is due
    PrintDirectory,   // 257 "/login/folder" to PWD, before the connection first leaves it
    MakeDirectory,    // 257 to MKD dir (550 when it exists: harmless)
    TryDirectory,     // 250 to CWD dir of several levels (refused for good: make each level)
    MakeLevel,        // 257 to MKD of one level, top down (550 when it exists: harmless)
    ChangeDirectory,  // 250 to CWD dir
    DeleteTemporary,  // 250 to DELE tmp_name (550 when there is none: harmless)
    Type,             // 200 to TYPE I
    DataPort,         // 227 to PASV, or 200 to PORT
    Store,            // 150 to STOR tmp_name: the transfer starts
    Transfer,         // 226 once the data is through
    RenameFrom,       // 350 to RNFR tmp_name
    RenameTo,         // 250 to RNTO name: the upload is done (550 when name exists: fall back)
    DeleteFinal,      // 250 to DELE name (harmless)
    RenameFromAgain,  // 350 to RNFR tmp_name
    RenameToAgain,    // 250 to RNTO name: the upload is done
};

// Whether an upload is in progress in the step.
bool IsUploadStep(FtpStep step);

// What a refusal (a reply of 400 or more) means in a step.
enum class FtpRefusal {
    Harmless,    // PWD, the MKDs and the DELEs: the folder may exist, the file may not
    Fallback,    // the step decides: RNTO refused for good (5xx) deletes the file and renames
                 // again, CWD refused for good makes the folder level by level, refused for
                 // now (4xx) either ends the upload;
                 // a refused AUTH TLS goes on in the clear or ends the login, as set
    Warning,     // logged as a warning, then the step acts on the code (TYPE, no command)
    EndsLogin,   // the server's reply logged as an error; the connection closes
    EndsUpload,  // logged as an error; the upload ends and the connection closes
};
FtpRefusal RefusalMeaning(FtpStep step);

// Why `text` cannot go into a command as its argument: "it holds a line break" (which would end
// the command early and start another one chosen by whoever wrote the text), "it holds a NUL
// character" or "it is longer than <maxBytes> bytes"; empty when it can.
std::string FtpArgumentProblem(std::string_view text, std::size_t maxBytes);

// "VERB argument\r\n"; empty when the argument cannot go into a command (FtpArgumentProblem).
std::string FtpCommandLine(std::string_view verb, std::string_view argument,
                           std::size_t maxArgument);

// Reads a passive-mode reply such as
//   227 Entering Passive Mode (192,168,1,5,19,137)
// into its host text ("192.168.1.5") and port (5001). Without a parenthesis the numbers after
// the reply code are read. False when the reply does not hold six numbers, or a port byte
// exceeds 255.
bool ParsePassiveReply(std::string_view reply, std::string* host, std::uint16_t* port);

// "PORT a,b,c,d,p1,p2\r\n" for an IPv4 address in network order and a port.
std::string PortCommand(std::uint32_t address, std::uint16_t port);

// The folder a PWD reply names, quotes undoubled:
//   257 "/home/cam" is the current directory.
// Empty when the reply is no 257 or names no folder (or one longer than `maxBytes`).
std::string ParseFolderReply(std::string_view reply, std::size_t maxBytes);

// The text after the last "/" or "\" of a path.
std::string FileNamePart(std::string_view path);
// The text before the last "/" or "\"; empty without one, or when it is the first character.
std::string DirectoryPart(std::string_view path);

// Whether a command argument holds a line break, which would end the command early and start
// another one chosen by whoever supplied the text.
bool HasLineBreak(std::string_view text);

// "Error Code: <code>\r\n<text>" as the event log shows socket and login failures.
std::string ErrorCodeMessage(std::int32_t code);

}  // namespace stillwave

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/SocketProbe.h"

namespace stillwave::test {

// A one-connection SMTP server on 127.0.0.1 that gives scripted replies and records what the
// client sent. Every wait is bounded; the destructor ends the session.
class ScriptedSmtpServer {
public:
    // The bytes to send for one client line, each piece in its own write with a pause between
    // (so the client receives them in separate reads). After a "354" reply to "DATA" the server
    // reads the message up to its end line and asks for the reply to the command "<message>".
    using Responder = std::function<std::vector<std::string>(const std::string& line)>;

    struct Options {
        std::vector<std::string> greeting{"220 mail.test.example ESMTP\r\n"};
        int receiveBufferBytes = 0;  // 0: the system's default
        int messageReadDelayMs = 0;  // pause before the message is read
    };

    ScriptedSmtpServer(Responder responder, Options options);
    explicit ScriptedSmtpServer(Responder responder);
    ~ScriptedSmtpServer();
    ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
    ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // Lines received, without their CR LF; the message appears as "<message>".
    std::vector<std::string> Lines();
    // The message as it arrived, still dot-stuffed, with its end line.
    std::string Message();
    // Waits until the client hung up or the server gave up.
    bool WaitForEnd(int timeoutMs = 10000);

private:
    void Run();
    bool Serve(int fd);
    bool Reply(int fd, const std::vector<std::string>& pieces);
    bool ReadLine(int fd, std::string* line);
    bool ReadMessage(int fd);
    void Record(const std::string& line);

    Responder responder_;
    Options options_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::string pending_;
    std::atomic<bool> stop_{false};
    Signal signal_;
    std::vector<std::string> lines_;
    std::string message_;
    bool ended_ = false;
    std::thread thread_;
};

// The replies of a willing server: 250 to everything, 354 to DATA, 221 to QUIT.
std::vector<std::string> StandardReply(const std::string& line);

}  // namespace stillwave::test

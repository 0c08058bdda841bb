/*
 * Lets a test run one mail delivery at a time and read how it ended. Start clears the progress
 * record and starts a send, the client reports each progress code to the record, and WaitForEnd
 * blocks until the last code is Done or Failed. Codes, Error, BusyAtEnd and ResultAtEnd then
 * return copies taken under the lock that the reporting side also uses. Errors written to the
 * event log are read separately and pile up from one delivery to the next.
 */
#pragma once

#include <string>
#include <vector>

#include "log/EventLog.h"
#include "net/MimeMessage.h"
#include "net/SmtpClient.h"
#include "net/SocketProbe.h"
#include "platform/UserStore.h"

namespace stillwave::test {

// Records the progress codes a client reports, and its last error text, whether it was busy and
// the result it gave at the end.
class ProgressLog : public SmtpProgressWindow {
public:
    void SmtpProgressMessage(std::uint32_t, SmtpProgress code, const SmtpClient& client) override
    {
        // The client is queried before Update takes the lock, so no call into the client runs
        // while the record's mutex is held.
        const std::string error = code == SmtpProgress::Failed ? client.LastError() : "";
        const bool busy = client.Busy();
        const JobResult result = client.Result();
        signal_.Update([&] {
            codes_.push_back(code);
            if (code == SmtpProgress::Failed)
                error_ = error;
            if (code == SmtpProgress::Done || code == SmtpProgress::Failed) {
                busyAtEnd_ = busy;
                resultAtEnd_ = result;
            }
        });
    }

    void Reset()
    {
        signal_.Update([this] {
            codes_.clear();
            error_.clear();
            // Starts as true, so a check for "not busy" passes only if an end code really stored
            // false.
            busyAtEnd_ = true;
            resultAtEnd_ = JobResult();
        });
    }
    // Until the delivery ended, one way or the other.
    bool WaitForEnd(int timeoutMs = 10000)
    {
        return signal_.WaitFor(
            [this] {
                // back() on an empty vector is undefined, hence the empty check first.
                return !codes_.empty() && (codes_.back() == SmtpProgress::Done ||
                                           codes_.back() == SmtpProgress::Failed);
            },
            timeoutMs);
    }
    std::vector<SmtpProgress> Codes()
    {
        std::lock_guard lock(signal_.Mutex());
        return codes_;
    }
    std::string Error()
    {
        std::lock_guard lock(signal_.Mutex());
        return error_;
    }
    bool BusyAtEnd()
    {
        std::lock_guard lock(signal_.Mutex());
        return busyAtEnd_;
    }
    JobResult ResultAtEnd()
    {
        std::lock_guard lock(signal_.Mutex());
        return resultAtEnd_;
    }

private:
    Signal signal_;
    std::vector<SmtpProgress> codes_;
    std::string error_;
    bool busyAtEnd_ = true;
    JobResult resultAtEnd_;
};

// The parts every client test needs, declared so that the client goes first.
struct SmtpTestBench {
    // Members are destroyed in reverse order, so the log and the progress window outlive the
    // client that holds pointers to both.
    UserStore store;
    EventLog log{store};
    ProgressLog progress;
    SmtpClient client{&log};

    SmtpTestBench() { client.SetProgressWindow(&progress, 1127); }

    bool Start(std::uint16_t port, const MimeMessage& message, std::string_view domain = {})
    {
        // Must come before Send: an old Done would satisfy WaitForEnd at once, and a later reset
        // could wipe new codes.
        progress.Reset();
        client.SetServerPort(port);
        return client.Send(message, domain, "127.0.0.1", nullptr, 1128);
    }
    // The "SMTP (E-mail)" errors posted so far.
    std::vector<std::string> LoggedErrors()
    {
        std::vector<std::string> texts;
        for (const LogRecord& record : log.Records()) {
            if (record.title == "SMTP (E-mail)" && record.severity == kSeverityError)
                texts.push_back(record.message);
        }
        return texts;
    }
};

inline MimeMessage MakeMessage(std::string_view to, std::string_view from = "Cam <cam@example.org>")
{
    MimeMessage message;
    message.StartMessage(to, from, "Motion at the door");
    return message;
}

}  // namespace stillwave::test

#pragma once
// A small blocking SMTP client over libcurl: one easy handle per message.
//
// The message goes out exactly as given: libcurl adds no header of its own to
// an SMTP upload, only the dot-stuffing and the final "." line of the DATA
// phase. No proxy from the environment is used, and no session waits forever:
// the connect time-out also bounds the wait for the server's greeting, every
// later reply of the server must come within the response time-out, and an
// overall deadline bounds the whole session. Like every network call, it runs
// behind the progress box with Cancel of platform/widgets/CallProgress.h.
#include "platform/system/OrdinaryError.h"

#include <cstddef>
#include <string>
#include <vector>

namespace smtp {

// The whole session, for a message of ordinary size; a large one gets its
// sending time on top at a pessimistic rate.
inline constexpr long kSessionDeadlineMs = 3 * 60 * 1000;
inline constexpr long kSlowUploadBytesPerSecond = 64 * 1024;
long deadlineFor(size_t messageBytes);

struct Request
{
    std::string host; // name or address of the SMTP server
    int port = 25;
    std::string heloName = "localhost";  // the name given in EHLO/HELO
    std::string mailFrom;                // envelope sender address
    std::vector<std::string> recipients; // envelope recipient addresses
    std::string message;                 // the whole message: headers, blank line, body; lines end with CR LF
    long connectTimeoutMs = 30000;       // TCP connect and the greeting
    long responseTimeoutSeconds = 60;    // each later reply
    // Fails when fewer than lowSpeedBytes per second move for lowSpeedSeconds
    // while the message is uploaded.
    long lowSpeedSeconds = 60;
    long lowSpeedBytes = 1;
    long deadlineMs = 0; // 0: deadlineFor(the message's size)
    // What the progress box says (Windows-1252); empty: "Sending the message
    // through <host>...".
    std::string operation;
};

// Why a message was not sent: a connection failure, a time-out, the user's
// Cancel, or a sender, recipient or message the server refused (with its
// reply code).
class SmtpError : public OrdinaryError
{
public:
    explicit SmtpError(const std::string &message, long replyCode = 0, bool cancelled = false)
        : OrdinaryError(message)
        , m_replyCode(replyCode)
        , m_cancelled(cancelled)
    {}
    // The server's last reply code, 0 when it gave none.
    long replyCode() const { return m_replyCode; }
    bool cancelledByUser() const override { return m_cancelled; }

private:
    long m_replyCode;
    bool m_cancelled;
};

// True when an address can go into MAIL FROM / RCPT TO as it is: not empty,
// no spaces or control characters (a line break would start a command of its
// own), no angle brackets.
bool isSafeAddress(const std::string &address);

// Connects, sends the one message to all recipients, disconnects. Throws
// SmtpError when the server did not accept the message for every recipient.
void send(const Request &request);

} // namespace smtp

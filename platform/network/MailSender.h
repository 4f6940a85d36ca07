#pragma once
// Sending a post as an HTML e-mail: the message is built here (headers, MIME
// parts, encodings) and handed to the SMTP client of platform/network/Smtp.h.
//
// Texts come in as the program's Windows-1252 bytes and leave as UTF-8:
// headers as RFC 2047 encoded words where they are not plain ASCII, the text
// parts as quoted-printable. A "&#N;" in the subject or a display name stands
// for a character the code page lacks (that is how the title box hands such a
// character over) and is sent as that character; in the HTML part it stays a
// reference, which shows the same character.
#include <QDateTime>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The message could not be built: an address that would be unsafe on the
// wire, or no recipient at all.
class MailError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct MailAddress
{
    std::string name;    // display name, may be empty (Windows-1252)
    std::string address; // the address itself (Windows-1252)
};

// The recipients typed at the prompt: a comma-separated list of addresses,
// each either "addr" or "Name <addr>" (the name may be quoted, and a comma
// inside quotes does not separate). Empty items are skipped.
std::vector<MailAddress> parseRecipients(const std::string &text);

struct MailMessage
{
    std::string fromName;
    std::string fromAddress;
    std::string recipients; // as typed: comma-separated
    std::string subject;
    std::vector<std::string> plain; // lines of the text/plain part
    std::vector<std::string> html;  // lines of the text/html part
    QDateTime date;                 // the Date header
    std::string token;              // unique: the Message-ID's left part and the MIME boundary's tail
};

// The message's bytes as they go into the DATA phase: headers, a blank line
// and the body, every line ending with CR LF. With at least one HTML line it
// is multipart/alternative (the plain part gets the notice line when it has
// none); otherwise a plain text message of the plain lines. Throws MailError.
std::string buildMailMessage(const MailMessage &message);

// How messages are sent: the port, the time-outs, the clock of the Date
// header and the source of unique tokens. Tests point this at their own
// server; the program uses the defaults.
struct MailTransport
{
    int port = 25;
    long connectTimeoutMs = 30000;
    long responseTimeoutSeconds = 60;
    long lowSpeedSeconds = 60;
    long deadlineMs = 0;                // 0: smtp::deadlineFor(the message's size)
    std::function<QDateTime()> clock;   // empty: the system clock
    std::function<std::string()> token; // empty: random hex digits
};
void setMailTransport(const MailTransport &transport);
const MailTransport &mailTransport();

// Splits both texts into lines (CR LF, CR or LF) and calls sendMailLists.
bool sendMail(const std::string &host, const std::string &name, const std::string &address,
              const std::string &recipients, const std::string &subject, const std::string &plain,
              const std::string &html, std::string *reason = nullptr, bool *cancelled = nullptr);

// Builds the message and sends it through host in one SMTP session. True
// when the server accepted it for every recipient; any failure (unknown host,
// refused connection, a refused sender or recipient, a time-out, a broken
// connection) answers false, with its description in *reason when given;
// *cancelled tells whether the user's Cancel ended it.
bool sendMailLists(const std::string &host, const std::string &name, const std::string &address,
                   const std::string &recipients, const std::string &subject, const std::vector<std::string> &plain,
                   const std::vector<std::string> &html, std::string *reason = nullptr, bool *cancelled = nullptr);

/*
 * Builds an e-mail message from Windows-1252 input and hands it to the SMTP client. sendMail
 * splits both texts into lines and calls sendMailLists. sendMailLists fills a MailMessage, taking
 * the date and token from the shared transport settings or from the system clock and random hex
 * digits. It then checks every envelope address, builds the bytes with buildMailMessage and passes
 * an smtp::Request to smtp::send. Header values pass through headerUtf8, then a tokeniser, then
 * headerLine folding; body lines pass through utf8Lines and quotedPrintable. One MailTransport, a
 * function-local static, is shared by setMailTransport, mailTransport and sendMailLists, and any
 * exception becomes a false result with a reason.
 */
#include "platform/network/MailSender.h"

#include "platform/errors/Failures.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"
#include "platform/network/Smtp.h"

#include <QByteArray>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The plain part of a multipart message whose caller gave HTML lines but no plain lines.
const char *const kNoMultipartText
    = "This message was sent as HTML, your mail client does not support Multipart Messages.";
const char *const kMultipartPreamble = "This is a multi-part message in MIME format";
constexpr size_t kLineLimit = 78;   // header lines are folded to stay within this
constexpr size_t kQpLineLimit = 76; // quoted-printable lines, the soft break's "=" included
constexpr size_t kWordBytes = 39;   // UTF-8 bytes per encoded word: 12 + 52 characters

// Created on first use and shared by every send; setMailTransport overwrites it, and sendMailLists
// reads it once per message.
MailTransport &transport()
{
    static MailTransport t;
    return t;
}

// Goes through a one-character QString to get the UTF-8 bytes of a single code point.
void appendUtf8(std::string &out, char32_t cp)
{
    const char32_t ucs4[1] = {cp};
    out += QString::fromUcs4(ucs4, 1).toUtf8().toStdString();
}

// Header text as UTF-8: a "&#N;" of a character the code page lacks becomes
// that character, and a line break or other control character a blank, so a
// value can never start a header of its own.
std::string headerUtf8(const std::string &text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // A reference is decoded only when it has at least one digit and ends with ';', and its
        // code point is in range, is not a surrogate and has no code-page byte. Otherwise the '&'
        // is copied as an ordinary byte. Example: "&#x263A;" becomes its three UTF-8 bytes, while
        // an unterminated "&#12" stays literal text.
        if (text.compare(i, 2, "&#") == 0) {
            size_t j = i + 2;
            const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
            if (hex)
                ++j;
            const size_t digitsStart = j;
            char32_t cp = 0;
            // At most 8 digits are read, so cp (at most 0xFFFFFFFF after 8 hex digits) cannot
            // overflow. Without an 'x', only decimal digits are taken.
            while (j < text.size() && j - digitsStart < 8 && std::isxdigit(static_cast<unsigned char>(text[j]))
                   && (hex || std::isdigit(static_cast<unsigned char>(text[j])))) {
                const char c = text[j];
                const unsigned digit = std::isdigit(static_cast<unsigned char>(c))
                                           ? static_cast<unsigned>(c - '0')
                                           : static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a'
                                                                   + 10);
                cp = cp * (hex ? 16 : 10) + digit;
                ++j;
            }
            if (j > digitsStart && j < text.size() && text[j] == ';' && cp > 0 && cp <= 0x10FFFF
                && (cp < 0xD800 || cp > 0xDFFF) && cp1252::fromCodePoint(cp) < 0) {
                appendUtf8(out, cp);
                i = j + 1;
                continue;
            }
        }
        // Bytes below 32 and DEL become a blank, so a CR or LF in a name or subject cannot end the
        // header line early.
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 32 || b == 127)
            out += ' ';
        else
            out += cp1252::toUtf8(std::string_view(&text[i], 1));
        ++i;
    }
    return out;
}

// True for an empty string as well.
bool isPrintableAscii(const std::string &s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 32 && c <= 126; });
}

bool isAtext(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

// RFC 2047 "B" encoded words of UTF-8 text, each cut at a character boundary.
std::vector<std::string> encodedWords(const std::string &utf8)
{
    std::vector<std::string> words;
    size_t p = 0;
    // Fills each word with whole UTF-8 characters up to kWordBytes bytes. Empty input gives no
    // words.
    while (p < utf8.size()) {
        size_t end = p;
        while (end < utf8.size()) {
            char32_t cp = 0;
            // A byte that starts no valid sequence counts as one byte, so the scan always
            // advances.
            size_t n = cp1252::utf8SequenceAt(utf8, end, cp);
            if (n == 0)
                n = 1;
            // Stops before a character that would push the word past 39 bytes, but a word always
            // takes at least one character. Example: thirteen 3-byte characters make exactly 39
            // bytes, so the fourteenth starts the next word.
            if (end + n - p > kWordBytes && end > p)
                break;
            end += n;
        }
        // 39 is a multiple of 3, so a full word has 52 Base64 characters and no padding.
        const QByteArray chunk = QByteArray::fromStdString(utf8.substr(p, end - p)).toBase64();
        words.push_back("=?UTF-8?B?" + chunk.toStdString() + "?=");
        p = end;
    }
    return words;
}

// Unstructured text (the subject): plain ASCII stays as it is, cut into words
// at its single blanks so it can be folded there; anything else is encoded.
std::vector<std::string> unstructuredTokens(const std::string &utf8)
{
    // "=?" sends even ASCII text to encoding, so a reader cannot take part of it for an encoded
    // word. Each blank splits the text, so "a  b" gives "a", "" and "b". headerLine joins these
    // back with single blanks and never folds at the empty token, which keeps both blanks. An
    // empty subject gives one empty token.
    if (isPrintableAscii(utf8) && utf8.find("=?") == std::string::npos) {
        std::vector<std::string> tokens;
        size_t start = 0;
        for (;;) {
            const size_t blank = utf8.find(' ', start);
            tokens.push_back(utf8.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
            if (blank == std::string::npos)
                break;
            start = blank + 1;
        }
        return tokens;
    }
    return encodedWords(utf8);
}

// A display name as a phrase: atoms, one quoted string, or encoded words.
std::vector<std::string> phraseTokens(const std::string &utf8)
{
    // No tokens, so mailboxTokens writes the bare address without angle brackets.
    if (utf8.empty())
        return {};
    if (!isPrintableAscii(utf8) || utf8.find("=?") != std::string::npos)
        return encodedWords(utf8);
    // Atoms need only atext and single inner blanks. Anything else that is printable, such as
    // "Doe, J", becomes one quoted string with '"' and '\' escaped.
    const bool atoms = std::all_of(utf8.begin(), utf8.end(), [](char c) { return c == ' ' || isAtext(c); })
                       && utf8.find("  ") == std::string::npos && utf8.front() != ' ' && utf8.back() != ' ';
    if (atoms)
        return unstructuredTokens(utf8);
    std::string quoted = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return {quoted + "\""};
}

// "Name: token token ..." with a fold (CR LF and the blank) in place of a
// blank wherever the line would grow past the limit.
std::string headerLine(const std::string &name, const std::vector<std::string> &tokens)
{
    // A fold happens only when the token is not empty and something already follows "Name:", so
    // the first token always stays on the first line, however long. After a fold the line length
    // restarts at 1 for the leading blank. Example: at length 70, a 10-character token needs
    // 70+1+10 = 81 > 78, so it goes on a new line.
    std::string out = name + ":";
    size_t lineLength = out.size();
    for (const std::string &t : tokens) {
        if (lineLength + 1 + t.size() > kLineLimit && !t.empty() && lineLength > name.size() + 1) {
            out += "\r\n ";
            lineLength = 1;
        } else {
            out += ' ';
            ++lineLength;
        }
        out += t;
        lineLength += t.size();
    }
    return out + "\r\n";
}

// The same check serves the header and the envelope, so both carry the same UTF-8 address. The
// error quotes the address as it was typed.
std::string checkedAddress(const std::string &address)
{
    const std::string utf8 = cp1252::toUtf8(address);
    if (!smtp::isSafeAddress(utf8))
        throw MailError("Invalid e-mail address \"" + address + "\"");
    return utf8;
}

// The display name is trimmed and its references decoded before tokenising. The address is in
// angle brackets only when a name precedes it.
std::vector<std::string> mailboxTokens(const MailAddress &a)
{
    std::vector<std::string> tokens = phraseTokens(headerUtf8(strings::trimmed(a.name)));
    const std::string addr = checkedAddress(a.address);
    tokens.push_back(tokens.empty() ? addr : "<" + addr + ">");
    return tokens;
}

// Quoted-printable of UTF-8 text whose lines end with CR LF: line breaks stay
// as they are, lines longer than the limit get soft breaks, and a blank
// before a line end is encoded so that no transport can strip it.
std::string quotedPrintable(const std::vector<std::string> &lines)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t l = 0; l < lines.size(); ++l) {
        // CR LF goes only between lines, so the result has no line end after its last line;
        // callers add it.
        if (l > 0)
            out += "\r\n";
        const std::string &line = lines[l];
        size_t column = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            std::string piece;
            // Bytes 33 to 126 other than '=' go out as they are. A blank or tab is literal only
            // when a character follows it on the line. Everything else, including every UTF-8 byte
            // of 128 and up, becomes "=XX".
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last))
                piece.assign(1, static_cast<char>(b));
            else
                piece = {'=', hex[b >> 4], hex[b & 15]};
            // Room for the piece and, unless the line ends with it, a soft break.
            if (column + piece.size() + (last ? 0 : 1) > kQpLineLimit) {
                // Example: at column 74, a 3-byte piece that is not last needs 74+3+1 = 78 > 76,
                // so the soft break comes first. A last piece at column 73 needs exactly 76 and
                // stays on the line.
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += piece.size();
        }
    }
    return out;
}

// Converts each line from the code page to UTF-8 before it is encoded.
std::vector<std::string> utf8Lines(const std::vector<std::string> &lines)
{
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string &l : lines)
        out.push_back(cp1252::toUtf8(l));
    return out;
}

// Indexed by Qt's dayOfWeek minus one, 1 being Monday, and by month minus one, so the names stay
// English in every locale.
const char *const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Pads one-digit values to two digits. The year is written without padding.
std::string two(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// "Tue, 04 Jun 2024 10:11:12 +0200", in English whatever the locale.
std::string rfc5322Date(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The offset is taken in minutes. Example: 7200 seconds gives 120, written "+0200"; -12600
    // seconds gives -210, magnitude 210, written "-0330".
    const int offset = dt.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    return std::string(kDays[d.dayOfWeek() - 1]) + ", " + two(d.day()) + " " + kMonths[d.month() - 1] + " "
           + std::to_string(d.year()) + " " + two(t.hour()) + ":" + two(t.minute()) + ":" + two(t.second()) + " "
           + (offset < 0 ? "-" : "+") + two(magnitude / 60) + two(magnitude % 60);
}

// The domain of the Message-ID: the sender's, when it is a plain one.
std::string messageIdDomain(const std::string &address)
{
    // Takes the part after the last '@' of the raw address. If that part is empty or holds any
    // character besides letters, digits, '.' and '-' (for instance a code-page byte), a fixed
    // domain under the reserved ".invalid" name is used.
    const size_t at = address.rfind('@');
    const std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
    const bool plain = !domain.empty() && std::all_of(domain.begin(), domain.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    return plain ? domain : "pelora.invalid";
}

// 32 hex digits from the global generator, used as the Message-ID's left part and the boundary's
// tail.
std::string randomToken()
{
    std::string token;
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        token += hex[QRandomGenerator::global()->bounded(16)];
    return token;
}

// The name this machine gives in EHLO: its host name when that is a plain
// domain name.
std::string heloName()
{
    // Uses the same character test as the SMTP client's EHLO check; an empty or unusual host name
    // falls back to "localhost".
    const std::string name = QHostInfo::localHostName().toStdString();
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    return plain ? name : "localhost";
}

} // namespace

std::vector<MailAddress> parseRecipients(const std::string &text)
{
    // Splits at commas outside double quotes. Each '"' toggles the quoted state, so an unbalanced
    // quote joins the rest of the text into one item.
    std::vector<std::string> items;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            items.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The text after the last comma is always added; empty and all-blank items are dropped below.
    items.push_back(current);

    std::vector<MailAddress> result;
    for (const std::string &raw : items) {
        const std::string item = strings::trimmed(raw);
        if (item.empty())
            continue;
        MailAddress a;
        const size_t open = item.rfind('<');
        if (open != std::string::npos && item.back() == '>') {
            a.address = strings::trimmed(item.substr(open + 1, item.size() - open - 2));
            a.name = strings::trimmed(item.substr(0, open));
            if (a.name.size() >= 2 && a.name.front() == '"' && a.name.back() == '"')
                a.name = a.name.substr(1, a.name.size() - 2);
        } else {
            a.address = item;
        }
        result.push_back(a);
    }
    return result;
}

std::string buildMailMessage(const MailMessage &message)
{
    // The header's recipients come from the same parse as the envelope's, and this throws before
    // any header is written.
    const std::vector<MailAddress> recipients = parseRecipients(message.recipients);
    if (recipients.empty())
        throw MailError("No recipients");

    std::vector<std::string> to;
    for (size_t i = 0; i < recipients.size(); ++i) {
        std::vector<std::string> tokens = mailboxTokens(recipients[i]);
        // The comma goes onto the last token of each mailbox but the final one, so headerLine can
        // fold between mailboxes.
        if (i + 1 < recipients.size())
            tokens.back() += ",";
        to.insert(to.end(), tokens.begin(), tokens.end());
    }

    std::string out;
    out += headerLine("From", mailboxTokens({message.fromName, message.fromAddress}));
    out += headerLine("To", to);
    out += headerLine("Subject", unstructuredTokens(headerUtf8(message.subject)));
    // The Date and Message-ID lines are short, fixed-form values and are written without folding.
    out += "Date: " + rfc5322Date(message.date) + "\r\n";
    out += "Message-ID: <" + message.token + "@" + messageIdDomain(message.fromAddress) + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    // Without HTML the message is a single quoted-printable plain part; with no plain lines
    // either, the body is just CR LF.
    if (message.html.empty()) {
        out += "Content-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n"
               "\r\n";
        out += quotedPrintable(utf8Lines(message.plain));
        return out + "\r\n";
    }

    std::vector<std::string> plain = message.plain;
    if (plain.empty())
        plain.push_back(kNoMultipartText);
    // Quoted-printable never writes "=_", so this boundary cannot occur in a part.
    const std::string boundary = "=_Pelora_" + message.token;
    // The boundary parameter goes on a folded continuation line, which keeps the Content-Type line
    // short.
    out += "Content-Type: multipart/alternative;\r\n boundary=\"" + boundary + "\"\r\n";
    out += "\r\n";
    out += std::string(kMultipartPreamble) + "\r\n";
    // Each delimiter is preceded by CR LF, which also ends the part before it, since
    // quotedPrintable writes no final line end.
    auto part = [&](const char *type, const std::vector<std::string> &lines) {
        out += "\r\n--" + boundary + "\r\n";
        out += std::string("Content-Type: ") + type + "; charset=utf-8\r\n";
        out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
        out += quotedPrintable(utf8Lines(lines));
    };
    part("text/plain", plain);
    part("text/html", message.html);
    // The closing delimiter ends with "--", and the message ends with CR LF.
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

// The settings are copied, so later changes to the caller's object have no effect; every later
// send uses them.
void setMailTransport(const MailTransport &t)
{
    transport() = t;
}

const MailTransport &mailTransport()
{
    return transport();
}

bool sendMail(const std::string &host, const std::string &name, const std::string &address,
              const std::string &recipients, const std::string &subject, const std::string &plain,
              const std::string &html, std::string *reason, bool *cancelled)
{
    return sendMailLists(host, name, address, recipients, subject, strings::splitLines(plain),
                         strings::splitLines(html), reason, cancelled);
}

bool sendMailLists(const std::string &host, const std::string &name, const std::string &address,
                   const std::string &recipients, const std::string &subject, const std::vector<std::string> &plain,
                   const std::vector<std::string> &html, std::string *reason, bool *cancelled)
{
    // Cleared first, so *cancelled is false after a successful send.
    if (cancelled)
        *cancelled = false;
    try {
        const MailTransport &t = transport();
        MailMessage m;
        m.fromName = name;
        m.fromAddress = strings::trimmed(address);
        m.recipients = recipients;
        m.subject = subject;
        m.plain = plain;
        m.html = html;
        // The date and token come from the transport when it provides them, so a message can be
        // reproduced exactly.
        m.date = t.clock ? t.clock() : QDateTime::currentDateTime();
        m.token = t.token ? t.token() : randomToken();

        smtp::Request r;
        r.host = cp1252::toUtf8(strings::trimmed(host));
        r.port = t.port;
        r.heloName = heloName();
        // The sender is checked before the recipients. With no recipients the loop adds nothing,
        // and buildMailMessage then throws MailError("No recipients").
        r.mailFrom = checkedAddress(m.fromAddress);
        for (const MailAddress &a : parseRecipients(recipients))
            r.recipients.push_back(checkedAddress(a.address));
        r.message = buildMailMessage(m);
        r.connectTimeoutMs = t.connectTimeoutMs;
        r.responseTimeoutSeconds = t.responseTimeoutSeconds;
        r.lowSpeedSeconds = t.lowSpeedSeconds;
        r.deadlineMs = t.deadlineMs;
        smtp::send(r);
        return true;
    } catch (const std::exception &e) {
        if (reason)
            *reason = e.what();
        if (cancelled)
            *cancelled = isUserCancel(std::current_exception());
        return false;
    }
}

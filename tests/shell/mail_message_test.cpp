// The e-mail message as it goes into the DATA phase: exact bytes for the
// common shapes, and Python's email package as an independent reader for
// what a mail client would show (encodings, folding, injection attempts).
#include "mail_support.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"
#include "platform/network/MailSender.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QDateTime fixedDate()
{
    // A fixed moment with a two-hour offset, so the Date header can be compared byte for byte and
    // shows +0200.
    return QDateTime(QDate(2024, 6, 4), QTime(10, 11, 12), QTimeZone(2 * 3600));
}

MailMessage sample()
{
    // Names and text are code-page bytes; the builder turns them into UTF-8, as the reader's
    // results show.
    MailMessage m;
    m.fromName = "Zo\xEB M\xFCller";
    m.fromAddress = "zoe@example.org";
    m.recipients = "ann@example.com, \"Bob, Jr.\" <bob@example.net>";
    // The title box hands over a character the code page lacks as its reference.
    m.subject = "Caf\xE9 \x80 &#20013; test";
    m.html = {"<html><head><title>T</title></head>", "<body><p>Caf\xE9 \x80 &#20013;</p></body></html>"};
    m.date = fixedDate();
    // The token appears in both the Message-ID and the part boundary.
    m.token = "0123abcd";
    return m;
}

QString qs(const QJsonObject &o, const char *key)
{
    // A missing key gives an empty string.
    return o.value(QLatin1String(key)).toString();
}

TEST(MailMessage, MultipartBytesAndWhatAReaderShows)
{
    const std::string bytes = buildMailMessage(sample());
    // Non-ASCII header text goes out as base64 encoded words in UTF-8, while ASCII-only values
    // stay as they are. Both parts are quoted-printable. The notice is broken with a soft break (a
    // trailing =) to keep lines short, and the HTML lines are joined with CRLF with their
    // non-ASCII characters escaped as UTF-8 bytes.
    const std::string expected = "From: =?UTF-8?B?Wm/DqyBNw7xsbGVy?= <zoe@example.org>\r\n"
                                 "To: ann@example.com, \"Bob, Jr.\" <bob@example.net>\r\n"
                                 "Subject: =?UTF-8?B?Q2Fmw6kg4oKsIOS4rSB0ZXN0?=\r\n"
                                 "Date: Tue, 04 Jun 2024 10:11:12 +0200\r\n"
                                 "Message-ID: <0123abcd@example.org>\r\n"
                                 "MIME-Version: 1.0\r\n"
                                 "Content-Type: multipart/alternative;\r\n"
                                 " boundary=\"=_Pelora_0123abcd\"\r\n"
                                 "\r\n"
                                 "This is a multi-part message in MIME format\r\n"
                                 "\r\n"
                                 "--=_Pelora_0123abcd\r\n"
                                 "Content-Type: text/plain; charset=utf-8\r\n"
                                 "Content-Transfer-Encoding: quoted-printable\r\n"
                                 "\r\n"
                                 "This message was sent as HTML, your mail client does not support Multipart =\r\n"
                                 "Messages.\r\n"
                                 "--=_Pelora_0123abcd\r\n"
                                 "Content-Type: text/html; charset=utf-8\r\n"
                                 "Content-Transfer-Encoding: quoted-printable\r\n"
                                 "\r\n"
                                 "<html><head><title>T</title></head>\r\n"
                                 "<body><p>Caf=C3=A9 =E2=82=AC =E4=B8=AD</p></body></html>\r\n"
                                 "--=_Pelora_0123abcd--\r\n";
    EXPECT_EQ(bytes, expected);

    const QJsonObject mail = readMail(QByteArray::fromStdString(bytes));
    // An empty defects list means the reader found nothing malformed in the structure or the
    // headers.
    EXPECT_EQ(mail.value(QStringLiteral("defects")).toArray().size(), 0) << bytes;
    EXPECT_EQ(qs(mail, "subject"), QStringLiteral(u"Café € 中 test"));
    EXPECT_EQ(qs(mail, "from_name"), QStringLiteral(u"Zoë Müller"));
    EXPECT_EQ(qs(mail, "from_addr"), QStringLiteral("zoe@example.org"));
    // Each recipient comes back as a [name, address] pair; the first has no name, so only its
    // address is checked.
    const QJsonArray to = mail.value(QStringLiteral("to")).toArray();
    ASSERT_EQ(to.size(), 2);
    EXPECT_EQ(to.at(0).toArray().at(1).toString(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(to.at(1).toArray().at(0).toString(), QStringLiteral("Bob, Jr."));
    EXPECT_EQ(to.at(1).toArray().at(1).toString(), QStringLiteral("bob@example.net"));
    EXPECT_EQ(qs(mail, "content_type"), QStringLiteral("multipart/alternative"));
    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(qs(parts.at(0).toObject(), "type"), QStringLiteral("text/plain"));
    // The reader removes the soft break, so the notice comes back as one line.
    EXPECT_EQ(partBytes(mail, 0),
              QByteArray("This message was sent as HTML, your mail client does not support Multipart Messages."));
    EXPECT_EQ(qs(parts.at(1).toObject(), "type"), QStringLiteral("text/html"));
    EXPECT_EQ(qs(parts.at(1).toObject(), "charset"), QStringLiteral("utf-8"));
    // The CRLF before the boundary line belongs to the boundary, so the part ends without a line
    // break.
    EXPECT_EQ(partBytes(mail, 1), QByteArray("<html><head><title>T</title></head>\r\n"
                                             "<body><p>Caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD</p></body></html>"));
}

TEST(MailMessage, PlainMessageWithoutHtmlLines)
{
    MailMessage m = sample();
    // Without a name the From header is the bare address. Without HTML lines the message is a
    // single text/plain part with no boundary.
    m.fromName.clear();
    m.recipients = "ann@example.com";
    m.subject = "Hello";
    m.html.clear();
    // Plain lines are joined with CRLF and encoded like the HTML lines.
    m.plain = {"First line", "Caf\xE9"};
    EXPECT_EQ(buildMailMessage(m), "From: zoe@example.org\r\n"
                                   "To: ann@example.com\r\n"
                                   "Subject: Hello\r\n"
                                   "Date: Tue, 04 Jun 2024 10:11:12 +0200\r\n"
                                   "Message-ID: <0123abcd@example.org>\r\n"
                                   "MIME-Version: 1.0\r\n"
                                   "Content-Type: text/plain; charset=utf-8\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n"
                                   "\r\n"
                                   "First line\r\n"
                                   "Caf=C3=A9\r\n");
    // A plain text of its own replaces the notice in a multipart message.
    m.html = {"<p>x</p>"};
    const QJsonObject mail = readMail(QByteArray::fromStdString(buildMailMessage(m)));
    EXPECT_EQ(partBytes(mail, 0), QByteArray("First line\r\nCaf\xC3\xA9"));
}

struct RecipientsRow
{
    const char *name;
    const char *text;
    std::vector<MailAddress> expected;
};

TEST(MailMessage, RecipientLists)
{
    // Items are split at commas outside quotes, trimmed, and dropped when empty. "Name <address>"
    // yields a name, with the quotes around it removed.
    const RecipientsRow rows[] = {
        {"one", "ann@example.com", {{"", "ann@example.com"}}},
        {"two with blanks", " ann@example.com ,bob@example.net ", {{"", "ann@example.com"}, {"", "bob@example.net"}}},
        {"empty items skipped", ",ann@example.com,, ,", {{"", "ann@example.com"}}},
        {"named", "Ann Lee <ann@example.com>", {{"Ann Lee", "ann@example.com"}}},
        {"quoted name with a comma",
         "\"Lee, Ann\" <ann@example.com>, bob@example.net",
         {{"Lee, Ann", "ann@example.com"}, {"", "bob@example.net"}}},
        {"nothing", " , ", {}},
    };
    for (const RecipientsRow &row : rows) {
        const std::vector<MailAddress> got = parseRecipients(row.text);
        ASSERT_EQ(got.size(), row.expected.size()) << row.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, row.expected[i].name) << row.name;
            EXPECT_EQ(got[i].address, row.expected[i].address) << row.name;
        }
    }
}

struct RoundTripRow
{
    const char *name;
    std::string subject;  // Windows-1252, as handed over
    QString shownSubject; // what a reader shows
    std::vector<std::string> html;
};

// Long and awkward texts: every line stays within the limits, and a reader
// gets back exactly what went in.
TEST(MailMessage, FoldingAndEncodingsRoundTrip)
{
    // Thirty numbered words make a subject far longer than one header line, so it must be folded.
    std::string longAscii;
    for (int i = 0; i < 30; ++i)
        longAscii += "word" + std::to_string(i) + " ";
    longAscii += "end";
    std::string longMixed;
    QString longMixedShown;
    // Each pass adds a code-page byte and a character reference, each of which becomes one
    // character of the shown subject.
    for (int i = 0; i < 40; ++i) {
        longMixed += "\xE9&#20013;";
        longMixedShown += QStringLiteral(u"é中");
    }
    // Every = becomes a three-character escape, so this line needs many soft breaks, with a
    // non-ASCII byte between the two runs.
    const std::string longLine = std::string(300, 'a') + "\xE9" + std::string(100, '=');
    // A subject that already looks like an encoded word must itself be encoded, so a reader shows
    // it literally. References that name no valid character, or lack the semicolon or digits, stay
    // as text. Hex references in either case are decoded, including one outside the basic plane.
    // The HTML lines cover a trailing blank and tab, a leading dot, a leading "From ", an empty
    // line and a lone "=".
    const RoundTripRow rows[] = {
        {"long ASCII subject", longAscii, QString::fromStdString(longAscii), {"<p>x</p>"}},
        {"long non-ASCII subject", longMixed, longMixedShown, {"<p>x</p>"}},
        {"looks like an encoded word", "=?UTF-8?B?SGk=?=", QStringLiteral("=?UTF-8?B?SGk=?="), {"<p>x</p>"}},
        {"references that stay",
         "&#169; &#55296; &#20013 &#;",
         QStringLiteral("&#169; &#55296; &#20013 &#;"),
         {"<p>x</p>"}},
        {"hex reference", "&#x4E2D;&#X1F600;", QStringLiteral(u"中\U0001F600"), {"<p>x</p>"}},
        {"html lines",
         "s",
         QStringLiteral("s"),
         {longLine, "trailing blank ", "trailing tab\t", ".starts with a dot", "From the start", "", "="}},
    };
    for (const RoundTripRow &row : rows) {
        MailMessage m = sample();
        m.subject = row.subject;
        m.html = row.html;
        const std::string bytes = buildMailMessage(m);
        // The first blank line ends the top-level headers. Header lines are held to 78 characters,
        // and everything after them, part headers included, to 76.
        const size_t bodyStart = bytes.find("\r\n\r\n");
        for (const std::string &line : strings::splitLines(bytes.substr(0, bodyStart)))
            EXPECT_LE(line.size(), 78u) << row.name << ": " << line;
        for (const std::string &line : strings::splitLines(bytes.substr(bodyStart)))
            EXPECT_LE(line.size(), 76u) << row.name << ": " << line;

        const QJsonObject mail = readMail(QByteArray::fromStdString(bytes));
        EXPECT_EQ(mail.value(QStringLiteral("defects")).toArray().size(), 0) << row.name;
        EXPECT_EQ(qs(mail, "subject"), row.shownSubject) << row.name;
        std::string html;
        for (size_t i = 0; i < row.html.size(); ++i)
            html += (i ? "\r\n" : "") + row.html[i];
        EXPECT_EQ(partBytes(mail, 1), cp1252::toUnicode(html).toUtf8()) << row.name;
    }
}

// Long names and many recipients fold between their words and mailboxes.
TEST(MailMessage, LongAddressHeadersFold)
{
    MailMessage m = sample();
    m.fromName = "Zo\xEB " + std::string(60, 'x') + " M\xFCller-Longname \"the third\"";
    std::string recipients;
    for (int i = 0; i < 12; ++i) {
        const std::string address = "person" + std::to_string(i) + "@example.com";
        // Odd-numbered recipients get a quoted name with a comma and a non-ASCII byte. Half the
        // list therefore needs quoting and encoding, and folding must fall between mailboxes.
        recipients += (i ? ", " : "") + (i % 2 ? "\"Name, \xE9\" <" + address + ">" : address);
    }
    m.recipients = recipients;
    const std::string bytes = buildMailMessage(m);
    for (const std::string &line : strings::splitLines(bytes.substr(0, bytes.find("\r\n\r\n"))))
        EXPECT_LE(line.size(), 78u) << line;
    const QJsonObject mail = readMail(QByteArray::fromStdString(bytes));
    EXPECT_EQ(mail.value(QStringLiteral("defects")).toArray().size(), 0) << bytes;
    // The long name takes several encoded words. Python's reader (before
    // gh-128110) keeps the blank between adjacent encoded words of a display
    // name, which RFC 2047 says to drop; compare without blanks.
    auto unblanked = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    EXPECT_EQ(unblanked(qs(mail, "from_name").toStdString()), unblanked(cp1252::toUtf8(m.fromName)));
    const QJsonArray to = mail.value(QStringLiteral("to")).toArray();
    ASSERT_EQ(to.size(), 12) << bytes;
    // Index 3 is odd, so it carries a name.
    EXPECT_EQ(to.at(3).toArray().at(0).toString(), QStringLiteral(u"Name, é"));
    EXPECT_EQ(to.at(11).toArray().at(1).toString(), QStringLiteral("person11@example.com"));
}

// Header values can never start a header of their own, and an address that
// would break the SMTP commands is refused.
TEST(MailMessage, UnsafeValues)
{
    MailMessage m = sample();
    // A line break inside a header value becomes blanks: "\r\n" gives the two blanks the reader
    // shows, and "\n" gives one.
    m.subject = "Hi\r\nBcc: eve@example.com";
    m.fromName = "Zoe\nX-Injected: 1";
    const QJsonObject mail = readMail(QByteArray::fromStdString(buildMailMessage(m)));
    EXPECT_EQ(qs(mail, "subject"), QStringLiteral("Hi  Bcc: eve@example.com"));
    EXPECT_EQ(qs(mail, "from_name"), QStringLiteral("Zoe X-Injected: 1"));
    // No line of the message starts with the Bcc text, so it stays inside the subject.
    EXPECT_EQ(buildMailMessage(m).find("\nBcc:"), std::string::npos);

    // A line break, a blank inside the brackets, empty brackets, and text glued to the opening
    // bracket each make the builder throw MailError instead of writing the message.
    const char *badRecipients[] = {"ann@example.com\r\nRSET", "Ann <ann @example.com>", "<>", "a<b@example.com"};
    for (const char *r : badRecipients) {
        MailMessage bad = sample();
        bad.recipients = r;
        EXPECT_THROW(buildMailMessage(bad), MailError) << r;
    }
    MailMessage badFrom = sample();
    // A line break in the sender address is refused the same way.
    badFrom.fromAddress = "zoe@example.org>\r\nRCPT TO:<eve@example.com";
    EXPECT_THROW(buildMailMessage(badFrom), MailError);
    MailMessage none = sample();
    // A list with no address in it is an error too.
    none.recipients = " , ";
    EXPECT_THROW(buildMailMessage(none), MailError);
}

} // namespace

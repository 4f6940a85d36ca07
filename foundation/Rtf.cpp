/*
 * Routes text to the matching converter. detectTextKind inspects the text once, and convertToRtf
 * and convertToHtml switch on the result. RTF passes through unchanged toward RTF, and HTML is cut
 * to its body toward HTML. Plain text becomes HTML here as one escaped paragraph per line, while
 * the RTF writer and reader are reached through htmlToRtf, plainToRtf and rtfToHtml.
 */
#include "foundation/Rtf.h"

#include "foundation/HtmlText.h"
#include "foundation/RtfChars.h"
#include "platform/text/HtmlTagScanner.h"
#include "platform/text/StringUtils.h"

using namespace rtfchars;

namespace {

// The content of the BODY element; without one, the text after the head and
// the document frame's tags.
std::string htmlBody(const std::string &html)
{
    size_t from = 0, to = html.size();
    size_t body = 0;
    // Only "<body" followed by '>' or an HTML space counts, so "<bodyx" or a "<body" at the very
    // end of the text is passed over by moving on one character.
    while ((body = strings::findIgnoringCase(html, "<body", body)) != std::string::npos) {
        const size_t after = body + 5;
        if (after < html.size() && (html[after] == '>' || isHtmlSpace(html[after])))
            break;
        ++body;
    }
    if (body != std::string::npos) {
        from = html::tagEnd(html, body);
    } else if (const size_t head = strings::findIgnoringCase(html, "</head>"); head != std::string::npos) {
        // Without a BODY tag, content starts after "</head>" (7 characters) when there is one,
        // else at 0.
        from = head + 7;
    }
    // The closing tag is searched only from the content start, so one inside the head is not
    // taken. Without either closing tag the content runs to the end of the text.
    if (const size_t close = strings::findIgnoringCase(html, "</body", from); close != std::string::npos)
        to = close;
    else if (const size_t end = strings::findIgnoringCase(html, "</html", from); end != std::string::npos)
        to = end;
    std::string out = html.substr(from, to - from);
    // Only a document without BODY can still begin with its frame tags, which this loop skips:
    // "<!DOCTYPE html><html><p>x" leaves "<p>x". Any other leading tag, or a '<' with no '>',
    // stops the loop.
    if (body == std::string::npos) {
        // Leading <!DOCTYPE ...> and <html ...> of a document without a body.
        size_t k = 0;
        while (true) {
            const size_t s = out.find_first_not_of(" \t\r\n", k);
            if (s == std::string::npos || out[s] != '<')
                break;
            if (!strings::startsWithIgnoringCase(out.substr(s, 9), "<!doctype")
                && !strings::startsWithIgnoringCase(out.substr(s, 5), "<html"))
                break;
            const size_t gt = out.find('>', s);
            if (gt == std::string::npos)
                break;
            k = gt + 1;
        }
        out.erase(0, k);
    }
    return out;
}

std::string plainToHtml(const std::string &text)
{
    std::string out;
    for (const std::string &line : strings::splitLines(text)) {
        std::string escaped;
        for (const char c : line) {
            if (c == '&')
                escaped += "&amp;";
            else if (c == '<')
                escaped += "&lt;";
            else if (c == '>')
                escaped += "&gt;";
            else
                escaped += c;
        }
        // A line that is empty or all blanks becomes a paragraph holding a no-break space; every
        // paragraph ends with CRLF.
        out += "<p>" + (strings::trimmed(escaped).empty() ? std::string("&nbsp;") : escaped) + "</p>\r\n";
    }
    return out;
}

} // namespace

TextKind detectTextKind(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    // The check is case-sensitive, and a text shorter than five characters after its blanks fails
    // the compare and is never RTF.
    if (first != std::string::npos && text.compare(first, 5, "{\\rtf") == 0)
        return TextKind::Rtf;
    return hasHtmlTag(text) ? TextKind::Html : TextKind::Plain;
}

std::string convertToRtf(const std::string &text, const RtfPictureSources &pictures)
{
    switch (detectTextKind(text)) {
    case TextKind::Rtf:
        return text;
    case TextKind::Html:
        return htmlToRtf(text, pictures);
    case TextKind::Plain:
        break;
    }
    return plainToRtf(text);
}

std::string convertToHtml(const std::string &text)
{
    switch (detectTextKind(text)) {
    case TextKind::Rtf:
        return rtfToHtml(text);
    case TextKind::Html:
        return htmlBody(text);
    case TextKind::Plain:
        break;
    }
    return plainToHtml(text);
}

/*
 * Escapes text for HTML: the five markup characters become entities and each line break becomes
 * <br>.
 */
#include "platform/HtmlEscape.h"

std::string htmlEscapeText(std::string_view text)
{
    std::string out;
    // One eighth extra leaves room for a few entities.
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\r':
            // "a\r\nb" gives "a<br>b": CRLF is one break, and a lone CR also gives <br>.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "<br>";
            break;
        case '\n': out += "<br>"; break;
        default: out += c;
        }
    }
    return out;
}

#include "platform/text/HtmlEscape.h"

#include "platform/text/Cp1252.h"

std::string htmlEscapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A reference that carries a character the code page lacks is that
        // character, not an ampersand: it stays a reference in the HTML.
        char32_t cp = 0;
        if (const size_t n = c == '&' ? cp1252::carriedReferenceAt(text, i, cp) : 0) {
            out.append(text.substr(i, n));
            i += n - 1;
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "<br>";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
        }
    }
    return out;
}

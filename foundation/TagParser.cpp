#include "foundation/TagParser.h"

#include "foundation/UrlHelpers.h"
#include "platform/text/HtmlTagScanner.h"
#include "platform/text/StringUtils.h"

namespace {

enum class ScanState { None, Tag, Comment, Body };

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}
bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An attribute item "name=value" whose value is written without quotes; a
// "/" there belongs to the value ("<a href=http://h/>").
bool isUnquotedValue(std::string_view item)
{
    const size_t eq = item.find('=');
    return eq != std::string_view::npos && (eq + 1 >= item.size() || !isQuote(item[eq + 1]));
}

// The working document of one execute(). Handlers may replace tokens; instead
// of splicing every replacement into one growing text (quadratic on pages with
// many links), the finished part is appended to `done` as the scan goes, and
// `text` is only read from `copied` on. Positions handed to handlers are those
// of the document as it stands: done + text[copied...].
class WorkingText
{
public:
    explicit WorkingText(std::string input)
        : text(std::move(input))
    {}

    size_t documentPos(size_t index) const { return index + done.size() - copied + 1; }

    // Replaces text[from, to) by `with`; the scan goes on at `to`.
    void replace(size_t from, size_t to, const std::string &with)
    {
        done.append(text, copied, from - copied);
        done += with;
        copied = to;
    }

    std::string finish()
    {
        done.append(text, copied, std::string::npos);
        return std::move(done);
    }

    std::string text;

private:
    std::string done;
    size_t copied = 0;
};

} // namespace

void HtmlTagParser::execute()
{
    if (lines.empty())
        return;
    WorkingText w(strings::joinLines(lines));
    std::string &t = w.text;

    // cutByNext: the tag ran into the "<" of the next one and the token ends
    // with that "<". A replacement never swallows it, so the next tag keeps
    // its opening bracket.
    // unterminated: a quoted value that never closed ran to the end of the
    // document. Its attribute list lacks that value and all text after it,
    // so the tag is never rebuilt from the list.
    auto reportTag = [&](size_t from, size_t last, bool cutByNext, bool unterminated = false) {
        if (!onTag)
            return;
        std::string raw = t.substr(from, last - from + 1);
        std::vector<std::string> params;
        const std::string type = splitTag(raw, params, html::TagReader::Options::ScriptEscapes);
        ModifyType modified = ModifyNone;
        onTag(*this, type, params, raw, w.documentPos(from), last - from + 1, modified);
        if (modified == ModifyParams && unterminated)
            return;
        if (modified == ModifyParams)
            raw = buildTag(params);
        if (modified == ModifyNone)
            return;
        if (cutByNext) {
            if (!raw.empty() && raw.back() == '<')
                raw.pop_back();
            w.replace(from, last, raw);
        } else {
            w.replace(from, last + 1, raw);
        }
    };
    auto reportComment = [&](size_t from, size_t last) {
        if (!onComment)
            return;
        std::string raw = t.substr(from, last - from + 1);
        bool modified = false;
        onComment(*this, raw, w.documentPos(from), last - from + 1, modified);
        if (modified)
            w.replace(from, last + 1, raw);
    };
    auto reportBody = [&](size_t from, size_t end) {
        if (!onBodyText)
            return;
        std::string raw = strings::trimmed(std::string_view(t).substr(from, end - from));
        if (raw.empty())
            return;
        bool modified = false;
        onBodyText(*this, raw, w.documentPos(from), end - from, modified);
        if (modified)
            w.replace(from, end, raw);
    };

    ScanState state = ScanState::None;
    // Script-escaped markup opens values too; any other quote where no value
    // starts is a stray that is neutralised, so that it cannot swallow the
    // rest of the tag in a later reader.
    const auto newTag = [] { return html::TagReader(html::TagReader::Options::ScriptEscapes); };
    html::TagReader tag = newTag();
    size_t start = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (state == ScanState::Tag) {
            if (c == '<' && !tag.inQuote()) {
                // A "<" outside a quoted value cuts the tag and opens the next.
                reportTag(start, i, true);
                start = i;
                tag = newTag();
                continue;
            }
            switch (tag.read(c)) {
            case html::TagReader::Role::StrayQuote:
                t[i] = '?';
                break;
            case html::TagReader::Role::ClosesQuote:
                // A doubled quote stands for one quote character.
                if (i + 1 < t.size() && t[i + 1] == c)
                    ++i;
                break;
            case html::TagReader::Role::Ends:
                reportTag(start, i, false);
                state = ScanState::None;
                break;
            default:
                break;
            }
            continue;
        }
        if (c == '\r' || c == '\n' || isQuote(c)) {
            // Line breaks and quotes outside tags neither start nor end anything.
        } else if (c == '<') {
            if (state == ScanState::Comment)
                continue;
            // Between tags, "<" opens markup only before a letter, "/", "!"
            // or "?"; otherwise ("a < b") it is text.
            const char next = i + 1 < t.size() ? t[i + 1] : '\0';
            if (!isAsciiLetter(next) && next != '/' && next != '!' && next != '?') {
                if (state == ScanState::None) {
                    state = ScanState::Body;
                    start = i;
                }
                continue;
            }
            if (state == ScanState::Body)
                reportBody(start, i);
            start = i;
            state = (i + 2 < t.size() && t[i + 1] == '!' && t[i + 2] == '-') ? ScanState::Comment : ScanState::Tag;
            tag = newTag();
        } else if (c == '>') {
            if (state == ScanState::Comment && t[i - 1] == '-') {
                reportComment(start, i);
                state = ScanState::None;
            }
        } else if (state == ScanState::None) {
            state = ScanState::Body;
            start = i;
        }
    }

    switch (state) {
    case ScanState::Tag:
        reportTag(start, t.size() - 1, false, tag.inQuote());
        break;
    case ScanState::Comment:
        reportComment(start, t.size() - 1);
        break;
    case ScanState::Body:
        // The document ends with the line break that joining added.
        reportBody(start, t.back() == '\n' ? t.size() - 1 : t.size());
        break;
    case ScanState::None:
        break;
    }
    lines = strings::splitLines(w.finish());
}

std::string HtmlTagParser::splitTag(const std::string &rawTag, std::vector<std::string> &list,
                                    html::TagReader::Options options)
{
    const std::string tag = strings::trimmed(rawTag);
    if (tag.empty() || tag.front() != '<' || tag.back() != '>')
        return {};
    list.clear();
    bool wordOpen = false;
    size_t wordStart = 0;
    auto addWord = [&](size_t end) {
        list.push_back(strings::trimmed(std::string_view(tag).substr(wordStart, end - wordStart)));
        wordOpen = false;
    };
    html::TagReader reader(options);
    for (size_t i = 1; i < tag.size(); ++i) {
        const char c = tag[i];
        const html::TagReader::Role role = reader.read(c);
        if (role == html::TagReader::Role::Quoted || role == html::TagReader::Role::OpensQuote) {
            // Inside a quoted value everything is value: blanks, TABs, line
            // breaks, "<", ">" and the other quote.
        } else if (role == html::TagReader::Role::ClosesQuote) {
            // A doubled quote stands for one quote character.
            if (i + 1 < tag.size() && tag[i + 1] == c) {
                reader.continueQuote();
                ++i;
            }
        } else if (c == '<' || c == '>') {
            if (wordOpen) {
                addWord(i);
                break;
            }
        } else if (c == ' ' || c == '\t' || c == '\f') {
            if (wordOpen)
                addWord(i);
        } else if (c == '\r') {
            if (wordOpen)
                addWord(i);
            if (i + 1 < tag.size() && tag[i + 1] == '\n') {
                list.emplace_back(kMarkCrlf);
                ++i;
            } else {
                list.emplace_back(kMarkCr);
            }
        } else if (c == '\n') {
            if (wordOpen)
                addWord(i);
            list.emplace_back(kMarkLf);
        } else if (c == '/' && i > 1 && i + 1 < tag.size() && tag[i + 1] == '>'
                   && !(wordOpen && isUnquotedValue(std::string_view(tag).substr(wordStart, i - wordStart)))) {
            // "/>" closes an empty element ("<br/>", "<img src='a'/>"); the
            // item "/" keeps it when the tag is rebuilt.
            if (wordOpen)
                addWord(i);
            list.emplace_back("/");
        } else if (!wordOpen) {
            // A quote where no value starts ("<p it's>", "title=x'y") is
            // part of the word.
            wordOpen = true;
            wordStart = i;
        }
    }
    for (const std::string &item : list)
        if (item.find('\xAB') == std::string::npos && item.find('\xBB') == std::string::npos)
            return strings::toUpperAscii(item);
    return {};
}

std::string HtmlTagParser::buildTag(const std::vector<std::string> &list)
{
    if (list.empty())
        return {};
    std::string tag = "<";
    for (const std::string &item : list) {
        if (item == kMarkCrlf)
            tag += "\r\n";
        else if (item == kMarkCr)
            tag += '\r';
        else if (item == kMarkLf)
            tag += '\n';
        else {
            if (tag != "<")
                tag += ' ';
            tag += item;
        }
    }
    return tag + ">";
}

std::string HtmlTagParser::unquote(const std::string &value, char &quoteChar)
{
    quoteChar = ' ';
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()) {
        quoteChar = value.front();
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string HtmlTagParser::quote(const std::string &value, char quoteChar, bool force)
{
    if (quoteChar != ' ' && quoteChar != '\0')
        return quoteChar + value + quoteChar;
    if (force)
        return "\"" + value + "\"";
    return value;
}

namespace {

// A resolved URL goes back between the quotes its value had, or between
// double quotes; that quote inside it is percent-encoded, so that nothing in
// the URL (a quote in the base URL, say) can end the value and add
// attributes of its own.
std::string quotedURL(const std::string &url, char quoteChar)
{
    if (quoteChar == '\'')
        return HtmlTagParser::quote(strings::replaceAll(url, "'", "%27"), quoteChar, true);
    return HtmlTagParser::quote(strings::replaceAll(url, "\"", "%22"), '"', true);
}

// Each image candidate of a srcset ("a.png 1x, b.png 2x") resolved; the
// descriptors and separators stay as written. Candidates are read the way
// browsers read them: a URL runs to the next white space, and commas ending
// it are separators.
std::string resolveSrcset(const std::string &baseURL, const std::string &srcset)
{
    std::string out;
    size_t i = 0;
    const size_t n = srcset.size();
    while (i < n) {
        const size_t from = i;
        while (i < n && (isHtmlSpace(srcset[i]) || srcset[i] == ','))
            ++i;
        out.append(srcset, from, i - from);
        if (i >= n)
            break;
        const size_t urlStart = i;
        while (i < n && !isHtmlSpace(srcset[i]))
            ++i;
        size_t urlEnd = i;
        while (urlEnd > urlStart && srcset[urlEnd - 1] == ',')
            --urlEnd;
        if (urlEnd > urlStart)
            out += resolveUrl(baseURL, srcset.substr(urlStart, urlEnd - urlStart));
        out.append(srcset, urlEnd, i - urlEnd);
        if (urlEnd < i)
            continue; // the URL ended with commas: no descriptors
        // Descriptors run to the next comma outside parentheses.
        const size_t descriptors = i;
        int depth = 0;
        while (i < n && !(srcset[i] == ',' && depth == 0)) {
            if (srcset[i] == '(')
                ++depth;
            else if (srcset[i] == ')' && depth > 0)
                --depth;
            ++i;
        }
        out.append(srcset, descriptors, i - descriptors);
    }
    return out;
}

} // namespace

void RelativeUrlFixer::handleTag(HtmlTagParser &, const std::string &tagType, std::vector<std::string> &params,
                                 std::string &, size_t, size_t, ModifyType &modified)
{
    struct UrlAttribute
    {
        const char *tag;
        const char *attribute;
        bool srcset;
    };
    static const UrlAttribute urlAttributes[] = {{"A", "HREF", false},
                                                 {"IMG", "SRC", false},
                                                 {"IMG", "SRCSET", true},
                                                 {"SOURCE", "SRCSET", true}};
    for (const UrlAttribute &u : urlAttributes) {
        if (!strings::equalsIgnoringCase(tagType, u.tag))
            continue;
        // The first item of that name counts, as in browsers.
        for (std::string &item : params) {
            const size_t eq = item.find('=');
            if (eq == std::string::npos
                || !strings::equalsIgnoringCase(std::string_view(item).substr(0, eq), u.attribute))
                continue;
            const std::string value = item.substr(eq + 1);
            if (value.empty())
                break;
            char quoteChar = ' ';
            const std::string inner = HtmlTagParser::unquote(value, quoteChar);
            const std::string resolved = u.srcset ? resolveSrcset(baseUrl, inner) : resolveUrl(baseUrl, inner);
            if (strings::equalsIgnoringCase(resolved, inner))
                break;
            item = std::string(u.attribute) + "=" + quotedURL(resolved, quoteChar);
            modified = ModifyParams;
            break;
        }
    }
}

std::string RelativeUrlFixer::fixRelativeUrLs(const std::string &baseURL, const std::string &html)
{
    if (baseURL.empty())
        return html;
    RelativeUrlFixer handler;
    handler.baseUrl = baseURL;
    HtmlTagParser parser;
    parser.originalUrl = baseURL;
    parser.onTag = [&handler](HtmlTagParser &sender, const std::string &tagType, std::vector<std::string> &params,
                              std::string &rawTag, size_t startPos, size_t length, ModifyType &modified) {
        handler.handleTag(sender, tagType, params, rawTag, startPos, length, modified);
    };
    parser.lines = strings::splitLines(html);
    parser.execute();
    return strings::joinLines(parser.lines);
}

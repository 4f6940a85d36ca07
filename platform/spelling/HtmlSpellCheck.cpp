/*
 * Finds misspelt and repeated words in HTML one at a time. Only the text between tags is read;
 * comments and the content of head, script, style, title and textarea are left out. next calls
 * scanFrom at m_pos and records the issue, its byte range in m_html and its editor position; a
 * word chosen earlier for Change All is replaced without asking. ignore, ignoreAll, change,
 * changeAll and add then act on that recorded issue and move m_pos, so each needs a preceding
 * next. Each text run is decoded into UTF-16 with the byte offset of every unit, which maps a word
 * back to its bytes when it is replaced and reported through m_onChange.
 */
#include "platform/spelling/HtmlSpellCheck.h"

#include "platform/text/Cp1252.h"
#include "platform/text/HtmlEscape.h"
#include "platform/text/HtmlTagScanner.h"

#include <QList>

#include <algorithm>
#include <cctype>

namespace {

// One stretch of text between two tags: its characters (entities read) and,
// for each UTF-16 unit, where its character starts in the HTML;
// starts[size] is the stretch's end.
struct TextRun
{
    QString text;
    // Both units of a surrogate pair get the same start. Example: "a&amp;b" gives the text "a&b"
    // and starts {0, 1, 6, 7}.
    std::vector<size_t> starts;
};

// Only the byte of s is lowered, so `what` must be given in lower case.
bool startsWithNoCase(const std::string &s, size_t at, std::string_view what)
{
    if (at + what.size() > s.size())
        return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != what[i])
            return false;
    return true;
}

// The name of the tag at `at`, lower case, without "/".
std::string tagName(const std::string &html, size_t at)
{
    // Reads letters and digits only, so "<!DOCTYPE" or "<!--" gives an empty name.
    size_t i = at + 1;
    if (i < html.size() && html[i] == '/')
        ++i;
    std::string name;
    while (i < html.size() && std::isalnum(static_cast<unsigned char>(html[i])))
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[i++])));
    return name;
}

// A "<" that opens a tag, an end tag, a comment or a declaration; any other
// "<" is text.
bool isTagStart(const std::string &html, size_t at)
{
    // A '<' at the end of the document, or before a blank or digit, stays text, as in "a < b".
    if (html[at] != '<' || at + 1 >= html.size())
        return false;
    const auto c = static_cast<unsigned char>(html[at + 1]);
    return std::isalpha(c) || c == '/' || c == '!' || c == '?';
}

// Elements whose content is no text of the document.
bool skipsContent(const std::string &name)
{
    return name == "head" || name == "script" || name == "style" || name == "title" || name == "textarea";
}

// Reads the entity at `at` ('&'): sets its character and answers its length,
// 0 when it is not an entity. Numeric references are read as browsers read
// them: 128 to 159 are the code page's characters, and a code that is no
// character gives U+FFFD. A character the code page lacks, which the program
// carries as such a reference, is a character like any other.
size_t readEntity(const std::string &html, size_t at, const EntityLookup &entities, char32_t &out)
{
    // A reference must end with ';' within 12 bytes of the '&', and "&;" is no entity. Because the
    // length is bounded, body is never empty below.
    const size_t semi = html.find(';', at);
    if (semi == std::string::npos || semi - at > 12 || semi == at + 1)
        return 0;
    const std::string body = html.substr(at + 1, semi - at - 1);
    char32_t cp = 0;
    if (body[0] == '#') {
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        const std::string digits = body.substr(hex ? 2 : 1);
        if (digits.empty())
            return 0;
        for (const char c : digits) {
            const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
            // Reading stops once the value has passed 0x10FFFF, before the next digit is added, so
            // cp cannot overflow.
            if (v < 0 || cp > 0x10FFFF)
                return 0;
            cp = cp * (hex ? 16 : 10) + char32_t(v);
        }
        // Example: "&#128;" reads as the code page's character at byte 128, not as a control code.
        if (cp >= 0x80 && cp <= 0x9F)
            cp = cp1252::toCodePoint(static_cast<unsigned char>(cp));
        else if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
    } else {
        // A named entity counts only when the lookup exists and knows it; otherwise the '&' stays
        // text.
        cp = entities ? entities(body) : 0;
        if (cp == 0)
            return 0;
    }
    out = cp;
    return semi - at + 1;
}

// The text run that starts at `at` and ends before the next tag.
TextRun readRun(const std::string &html, size_t at, size_t end, const EntityLookup &entities)
{
    TextRun run;
    size_t i = at;
    while (i < end) {
        // Every byte of the HTML is taken as one code-page character.
        char32_t cp = cp1252::toCodePoint(static_cast<unsigned char>(html[i]));
        size_t n = 1;
        if (html[i] == '&') {
            if (const size_t e = readEntity(html, i, entities, cp))
                n = e;
            else
                cp = U'&';
        }
        if (QChar::requiresSurrogates(cp)) {
            run.text += QChar(QChar::highSurrogate(cp));
            run.text += QChar(QChar::lowSurrogate(cp));
            run.starts.push_back(i);
        } else {
            run.text += QChar(char16_t(cp));
        }
        run.starts.push_back(i);
        i += n;
    }
    // The sentinel lets a word ending at the run's end find its end offset at starts[wordEnd].
    run.starts.push_back(end);
    return run;
}

// The characters (code points) of the text before UTF-16 position `at`, as
// the editing engine counts them.
int codePointsBefore(const QString &text, qsizetype at)
{
    // A pair counts once. Example: for "a", an astral character and "b", position 3 gives 2.
    int n = 0;
    for (qsizetype i = 0; i < at; ++i)
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++n;
    return n;
}

// A position moved off the second half of a surrogate pair.
qsizetype wholeCharacter(const QString &text, qsizetype at)
{
    // Used when the context is cut 60 units around a word, so the cut never splits a pair.
    return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate() ? at + 1 : at;
}

template<typename Test>
bool anyCharacter(const QString &w, Test test)
{
    // Works on code points, so letters outside the BMP are classified correctly.
    const QList<uint> cps = w.toUcs4();
    return std::any_of(cps.begin(), cps.end(), test);
}

bool hasDigit(const QString &w)
{
    return anyCharacter(w, [](uint c) { return QChar::isDigit(c); });
}

bool allDigits(const QString &w)
{
    // Only digits and '-' qualify, so "12-34" is always accepted, and so is an empty word.
    return !anyCharacter(w, [](uint c) { return !QChar::isDigit(c) && c != '-'; });
}

bool hasLower(const QString &w)
{
    return anyCharacter(w, [](uint c) { return QChar::isLower(c); });
}
bool hasUpper(const QString &w)
{
    return anyCharacter(w, [](uint c) { return QChar::isUpper(c); });
}

// "THe": two capitals, then small letters.
bool isDualCaps(const QString &w)
{
    // Needs at least three characters: the first two with no small letter and at least one
    // capital, and the rest with no capital and at least one small letter.
    const QList<uint> cps = w.toUcs4();
    if (cps.size() < 3)
        return false;
    const QString head = QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.data()), 2);
    const QString rest = QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.data()) + 2, cps.size() - 2);
    return !hasLower(head) && hasUpper(head) && !hasUpper(rest) && hasLower(rest);
}

// "THe" as "The".
QString withSmallTail(const QString &w)
{
    // Keeps the first character, one or two units, and lowers everything after it.
    const qsizetype first = w.size() > 1 && w[0].isHighSurrogate() ? 2 : 1;
    return w.left(first) + w.mid(first).toLower();
}

// The blank-delimited token of the run around [at, at+len).
QString tokenAround(const QString &run, qsizetype at, qsizetype len)
{
    qsizetype s = at, e = at + len;
    while (s > 0 && !run[s - 1].isSpace())
        --s;
    while (e < run.size() && !run[e].isSpace())
        ++e;
    return run.mid(s, e - s);
}

} // namespace

HtmlSpellCheck::HtmlSpellCheck(SpellDictionary &dictionary, SpellOptions options, std::string html,
                               EntityLookup entities)
    : m_dictionary(dictionary)
    , m_entities(std::move(entities))
    , m_options(options)
    , m_html(std::move(html))
{}

// Cheap tests come first: all digits, ignored and known words, then the options. A dictionary hit
// is remembered in m_known. An abbreviation is accepted when a '.' follows the word and the
// dictionary knows the word with the dot, as "etc" followed by "."; such hits are not remembered.
bool HtmlSpellCheck::accepted(const QString &word, const QString &run, qsizetype at, qsizetype len)
{
    const std::string text = cp1252::fromUnicode(word);
    if (allDigits(word) || m_ignored.count(text) || m_known.count(text))
        return true;
    if (m_options.ignoreUpcase && hasUpper(word) && !hasLower(word))
        return true;
    if (m_options.ignoreNumbers && hasDigit(word))
        return true;
    if (m_options.ignoreInternet) {
        const QString token = tokenAround(run, at, len);
        if (token.contains(QLatin1String("://")) || token.contains(QLatin1String("www."), Qt::CaseInsensitive)
            || token.contains(QLatin1Char('@')))
            return true;
    }
    if (m_dictionary.check(text)) {
        m_known.insert(text);
        return true;
    }
    if (m_options.abbreviations && at + len < run.size() && run[at + len] == QLatin1Char('.')
        && m_dictionary.check(text + "."))
        return true;
    return false;
}

// Each call scans from the start of the document, so runIndex counts every run before pos. A run
// that ends at or before pos is counted without being decoded.
std::optional<HtmlSpellCheck::Found> HtmlSpellCheck::scanFrom(size_t pos)
{
    size_t i = 0;
    int runIndex = -1;
    while (i < m_html.size()) {
        if (isTagStart(m_html, i)) {
            if (m_html.compare(i, 4, "<!--") == 0) {
                const size_t e = m_html.find("-->", i + 4);
                // An unclosed comment hides the rest of the document.
                i = e == std::string::npos ? m_html.size() : e + 3;
                continue;
            }
            const std::string name = tagName(m_html, i);
            const bool endTag = m_html[i + 1] == '/';
            const html::TagExtent tag = html::scanTag(m_html, i);
            i = tag.end;
            // An empty-element form of a skipped element has no content to pass over.
            if (endTag || !skipsContent(name) || tag.empty)
                continue;
            // Pass over the element's content up to its end tag.
            size_t e = i;
            while ((e = m_html.find('<', e)) != std::string::npos) {
                // The name check stops "</styles" from closing "style". With no end tag, the rest
                // of the document is skipped.
                if (startsWithNoCase(m_html, e, "</" + name) && tagName(m_html, e) == name)
                    break;
                ++e;
            }
            i = e == std::string::npos ? m_html.size() : e;
            continue;
        }
        size_t end = i + 1;
        while (end < m_html.size() && !isTagStart(m_html, end))
            ++end;
        ++runIndex;
        // Runs before pos are still counted, so where.run matches the run numbering of the whole
        // document.
        if (end <= pos) {
            i = end;
            continue;
        }
        const TextRun run = readRun(m_html, i, end, m_entities);
        const std::vector<TextWord> words = splitWords(run.text);
        for (size_t k = 0; k < words.size(); ++k) {
            const TextWord &tw = words[k];
            const qsizetype wordEnd = tw.start + tw.length;
            const size_t rawStart = run.starts[size_t(tw.start)];
            const size_t rawEnd = run.starts[size_t(wordEnd)];
            // Words that start before pos were already handled; after ignore, pos is the previous
            // issue's end.
            if (rawStart < pos)
                continue;
            const QString word = run.text.mid(tw.start, tw.length);
            // The context is about 60 UTF-16 units on each side of the word, and contextPos is the
            // length of the converted text before the word. For a repeated word the edit range
            // starts at the end of the previous word, so replacing it with "" removes the blanks
            // and the second word together.
            auto found = [&](SpellIssue::Kind kind, size_t from) {
                Found f;
                f.issue.kind = kind;
                f.issue.word = cp1252::fromUnicode(word);
                const qsizetype cs = wholeCharacter(run.text, std::max<qsizetype>(tw.start - 60, 0));
                const qsizetype ce = wholeCharacter(run.text, std::min<qsizetype>(wordEnd + 60, run.text.size()));
                f.issue.context = cp1252::fromUnicode(QStringView(run.text).mid(cs, ce - cs));
                f.issue.contextPos = cp1252::fromUnicode(QStringView(run.text).mid(cs, tw.start - cs)).size();
                f.rawStart = from;
                f.rawEnd = rawEnd;
                const qsizetype textStart = kind == SpellIssue::Repeated ? words[k - 1].start + words[k - 1].length
                                                                         : tw.start;
                f.where.run = runIndex;
                f.where.start = codePointsBefore(run.text, textStart);
                f.where.length = codePointsBefore(run.text, wordEnd) - f.where.start;
                f.where.expected = cp1252::fromUnicode(QStringView(run.text).mid(textStart, wordEnd - textStart));
                return f;
            };
            if (m_options.repeated && k > 0) {
                const TextWord &prev = words[k - 1];
                const qsizetype gap = prev.start + prev.length;
                const QString prevWord = run.text.mid(prev.start, prev.length);
                // Repeated means that only whitespace, at least one character of it, separates the
                // two words, that both or neither have small letters, and that they are equal when
                // case-folded. "the the" and "The the" are flagged, "THE the" is not.
                bool blanks = gap < tw.start;
                for (qsizetype g = gap; g < tw.start; ++g)
                    blanks = blanks && run.text[g].isSpace();
                if (blanks && hasLower(word) == hasLower(prevWord) && word.toCaseFolded() == prevWord.toCaseFolded()
                    && !m_ignored.count(repeatKey(word)))
                    return found(SpellIssue::Repeated, run.starts[size_t(gap)]);
            }
            if (accepted(word, run.text, tw.start, tw.length))
                continue;
            // Suggestions come in this order without duplicates: learned replacements (newest
            // first), then the dual-caps fix when the dictionary knows it, then the dictionary's
            // own.
            Found f = found(SpellIssue::Misspelt, rawStart);
            const auto learned = m_learned.find(f.issue.word);
            if (learned != m_learned.end())
                f.issue.suggestions = learned->second;
            if (m_options.dualCaps && isDualCaps(word)) {
                const std::string fixed = cp1252::fromUnicode(withSmallTail(word));
                if (m_dictionary.check(fixed)
                    && std::find(f.issue.suggestions.begin(), f.issue.suggestions.end(), fixed)
                           == f.issue.suggestions.end())
                    f.issue.suggestions.push_back(fixed);
            }
            for (std::string &s : m_dictionary.suggest(f.issue.word))
                if (std::find(f.issue.suggestions.begin(), f.issue.suggestions.end(), s) == f.issue.suggestions.end())
                    f.issue.suggestions.push_back(std::move(s));
            return f;
        }
        i = end;
    }
    return std::nullopt;
}

std::optional<SpellIssue> HtmlSpellCheck::next()
{
    // Loops only while the issue is a word chosen for Change All. Each replacement moves pos past
    // the new text, so that text is not found again.
    for (;;) {
        std::optional<Found> f = scanFrom(m_pos);
        if (!f) {
            m_current.reset();
            return std::nullopt;
        }
        m_current = f->issue;
        m_rawStart = f->rawStart;
        m_rawEnd = f->rawEnd;
        m_where = f->where;
        const auto mapped = m_changeAll.find(f->issue.word);
        if (f->issue.kind != SpellIssue::Misspelt || mapped == m_changeAll.end())
            return m_current;
        // Chosen for Change All earlier: replaced without asking.
        replaceCurrent(mapped->second);
        m_pos = m_rawStart + htmlEscapeText(mapped->second).size();
    }
}

// The replacement is HTML-escaped before it goes into m_html. The listener gets the recorded
// position with expected holding the replaced text, plus the unescaped replacement.
void HtmlSpellCheck::replaceCurrent(const std::string &replacement)
{
    const std::string text = htmlEscapeText(replacement);
    m_html.replace(m_rawStart, m_rawEnd - m_rawStart, text);
    m_changed = true;
    ++m_changes;
    if (m_onChange) {
        SpellTextChange change = m_where;
        change.replacement = replacement;
        m_onChange(change);
    }
}

// Merges into the existing map, so a later pair for the same word wins; a pair that maps a word to
// itself is dropped.
void HtmlSpellCheck::setAutoReplacements(const Replacements &replacements)
{
    for (const auto &[from, to] : replacements)
        if (from != to)
            m_changeAll[from] = to;
}

// Reads the pairs from the end and drops duplicates. Example: ("teh","the") then ("teh","ten")
// gives the suggestions "ten", "the".
void HtmlSpellCheck::setLearnedReplacements(const Replacements &replacements)
{
    m_learned.clear();
    // The file lists the newest last; the suggestions show it first.
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
        std::vector<std::string> &list = m_learned[it->first];
        if (std::find(list.begin(), list.end(), it->second) == list.end())
            list.push_back(it->second);
    }
}

std::string HtmlSpellCheck::repeatKey(const QString &word)
{
    // No word holds a control character.
    return "\x01repeat:" + cp1252::fromUnicode(word.toCaseFolded());
}

void HtmlSpellCheck::ignore()
{
    // Without a current issue nothing moves; otherwise scanning resumes after the issue.
    if (m_current)
        m_pos = m_rawEnd;
}

void HtmlSpellCheck::ignoreAll()
{
    if (!m_current)
        return;
    // For a repeated word, the case-folded pair is ignored for the rest of the session.
    if (m_current->kind == SpellIssue::Repeated)
        m_ignored.insert(repeatKey(cp1252::toUnicode(m_current->word)));
    else
        m_ignored.insert(m_current->word);
    m_pos = m_rawEnd;
}

void HtmlSpellCheck::change(const std::string &replacement)
{
    if (!m_current)
        return;
    replaceCurrent(replacement);
    // The replacement is checked again, unless it is the deletion of a
    // repeated word.
    m_pos = m_current->kind == SpellIssue::Repeated ? m_rawStart + htmlEscapeText(replacement).size() : m_rawStart;
    // Replacing a misspelt word with itself moves past it, so the same issue is not reported
    // again.
    if (m_current->kind == SpellIssue::Misspelt && replacement == m_current->word)
        m_pos = m_rawEnd;
}

void HtmlSpellCheck::changeAll(const std::string &replacement)
{
    // Only a misspelt word with a different replacement is remembered; the current occurrence is
    // changed in either case.
    if (m_current && m_current->kind == SpellIssue::Misspelt && replacement != m_current->word)
        m_changeAll[m_current->word] = replacement;
    change(replacement);
}

void HtmlSpellCheck::add()
{
    if (!m_current)
        return;
    // The word goes into the dictionary and into m_known, so later occurrences pass without
    // another lookup.
    m_dictionary.addWord(m_current->word);
    m_known.insert(m_current->word);
    m_pos = m_rawEnd;
}

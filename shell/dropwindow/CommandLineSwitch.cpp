/*
 * Reads switches such as -a=Grabbox or /p=2 from a command line held in one string. switchText
 * moves to the wanted word, stepping over switches and one value word per index, then joins the
 * switch words that follow. getCmdLineSwitchValue searches that text for the wanted letter and
 * reads its value. stripQuotes removes one level of quoting, and buildCommandLine joins arguments
 * with the first one quoted.
 */
#include "shell/dropwindow/CommandLineSwitch.h"

#include "platform/text/StringUtils.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isSwitchChar(char c)
{
    return c == '-' || c == '/';
}

// A value word from pos: a double quote toggles the quoted state and counts as
// one quote (three in a row count as one); reading stops at the end, after two
// quotes, or outside quotes before a blank, "-" or "/".
std::string valueWord(const std::string &s, size_t &pos)
{
    std::string v;
    bool inside = false;
    int quotes = 0;
    while (pos < s.size()) {
        const char c = s[pos];
        if (!inside && (isBlank(c) || isSwitchChar(c)))
            break;
        if (c == '"') {
            // Three quotes in a row are copied as three characters but flip the quoted state only
            // once: """x""" is read whole.
            if (pos + 2 < s.size() && s[pos + 1] == '"' && s[pos + 2] == '"') {
                v.append(3, '"');
                pos += 3;
            } else {
                v += c;
                ++pos;
            }
            inside = !inside;
            // Reading stops at the second quote, so text right after a closing quote, as in "a"b,
            // is left unread.
            if (++quotes == 2)
                break;
            continue;
        }
        v += c;
        ++pos;
    }
    return v;
}

// A switch word runs from its switch character to the next blank outside
// double quotes.
std::string switchWord(const std::string &s, size_t &pos)
{
    const size_t start = pos;
    bool inside = false;
    // Blanks inside quotes stay in the switch word, so -p="a b" is one word.
    while (pos < s.size() && (inside || !isBlank(s[pos]))) {
        if (s[pos] == '"')
            inside = !inside;
        ++pos;
    }
    return s.substr(start, pos - start);
}

std::string switchText(const std::string &cmdLine, int wordIndex)
{
    const std::string s = strings::trimmed(cmdLine);
    size_t pos = 0;
    // Each pass skips blanks and switch words, then one value word, so wordIndex 0 passes the
    // program word and stops right after it.
    for (int w = 0; w <= wordIndex; ++w) {
        while (pos < s.size() && (isBlank(s[pos]) || isSwitchChar(s[pos]))) {
            if (isBlank(s[pos]))
                ++pos;
            else
                switchWord(s, pos);
        }
        valueWord(s, pos);
    }
    // The switch words up to the next value word are joined with no separator: "prog" -a=Grabbox
    // -p=2 gives -a=Grabbox-p=2. Each switch still starts with - or /.
    std::string text;
    for (;;) {
        while (pos < s.size() && isBlank(s[pos]))
            ++pos;
        if (pos >= s.size() || !isSwitchChar(s[pos]))
            break;
        text += switchWord(s, pos);
    }
    return text;
}

} // namespace

bool getCmdLineSwitchValue(const std::string &cmdLine, int wordIndex, char switchChar, bool ignoreCase,
                           std::string &value)
{
    value.clear();
    const std::string text = switchText(cmdLine, wordIndex);
    // An empty switch text or a null letter finds nothing, and value stays empty.
    if (text.empty() || switchChar == '\0')
        return false;
    const char wanted = ignoreCase ? strings::toUpperAscii(switchChar) : switchChar;
    size_t i = 1;
    for (; i <= text.size(); ++i) {
        if (!isSwitchChar(text[i - 1]))
            continue;
        // The letters after a switch character, up to a blank, +, -, /, = or the end, form one
        // group, and the wanted letter may be any of them: -ab matches b.
        size_t end = i;
        while (end < text.size() && !isBlank(text[end]) && text[end] != '+' && !isSwitchChar(text[end])
               && text[end] != '=')
            ++end;
        bool found = false;
        for (size_t k = i; k < end && !found; ++k)
            found = (ignoreCase ? strings::toUpperAscii(text[k]) : text[k]) == wanted;
        if (!found)
            continue;
        // In -a=Grabbox-p=2, the value word after = stops at the next -, giving Grabbox. A - right
        // after the group gives "-", and anything else, such as + or the end, gives "+".
        if (end < text.size() && text[end] == '=') {
            size_t p = end + 1;
            value = valueWord(text, p);
        } else if (end < text.size() && text[end] == '-') {
            value = "-";
        } else {
            value = "+";
        }
        return true;
    }
    return false;
}

std::string stripQuotes(const std::string &value)
{
    // A value shorter than two characters, or one not starting with ' or ", comes back unchanged.
    if (value.size() <= 1 || (value[0] != '"' && value[0] != '\''))
        return value;
    const char q = value[0];
    std::string out;
    // A doubled quote stands for one, and the first single quote ends the value: 'it''s' x gives
    // it's. A value with no closing quote keeps everything after the opening quote.
    for (size_t i = 1; i < value.size(); ++i) {
        if (value[i] != q) {
            out += value[i];
            continue;
        }
        if (i + 1 < value.size() && value[i + 1] == q) {
            out += q;
            ++i;
            continue;
        }
        break;
    }
    return out;
}

std::string buildCommandLine(const std::vector<std::string> &args)
{
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        // Only the first argument is wrapped in double quotes, with no escaping; the rest follow
        // single blanks exactly as given.
        if (i == 0) {
            line += '"' + args[0] + '"';
        } else {
            line += ' ';
            line += args[i];
        }
    }
    return line;
}

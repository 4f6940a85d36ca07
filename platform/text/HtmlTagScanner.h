#pragma once
// Where an HTML tag ends, read as browsers read it: a quoted attribute value
// may hold line breaks, "<", ">" and the other quote; attributes are separated
// by any white space; a tag may end with "/>". A quote opens a value only
// where a value starts (after "=", white space allowed between), so the
// apostrophe of "<p it's>" or "title=x'y" quotes nothing.
#include <string_view>

namespace html {

// The white space of HTML: blank, TAB, LF, FF and CR.
constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Reads a tag one character at a time, from the character after its "<".
class TagReader
{
public:
    enum class Options {
        Html,
        // Markup that may have been written inside a script's string
        // ("<a href=\"x\">"): a quote after a backslash opens a value as
        // well, and so does a quote after an "=" inside an unquoted value.
        ScriptEscapes,
    };
    // What a character is to the tag.
    enum class Role {
        Markup,      // a name, "=", white space or an unquoted value
        OpensQuote,  // the quote that starts a value
        Quoted,      // inside a quoted value
        ClosesQuote, // the quote that ends a value
        StrayQuote,  // a quote where no value starts
        Ends,        // the ">" that ends the tag
    };

    explicit TagReader(Options options = Options::Html)
        : m_options(options)
    {}

    Role read(char c);
    bool inQuote() const { return m_quote != 0; }
    // Right after Role::ClosesQuote: the value goes on after that quote. For
    // readers that take a doubled quote (say ""hi"") for one quote character;
    // the caller passes over the second quote itself.
    void continueQuote();
    // After Role::Ends: whether the tag ended with "/>" (a "/" that ends an
    // unquoted value belongs to the value: "<a href=sub/>").
    bool endedEmpty() const { return m_endedEmpty; }

private:
    enum class State { Markup, BeforeValue, UnquotedValue, QuotedValue };

    Options m_options;
    State m_state = State::Markup;
    char m_quote = 0;
    char m_lastMarkup = 0; // the last character outside white space and quoted values
    char m_previous = 0;
    bool m_endedEmpty = false;
};

struct TagExtent
{
    size_t end = 0;         // just after the ">" that ends the tag; the text's size when none does
    bool closed = false;    // a ">" ended the tag
    bool openQuote = false; // the text ended inside a quoted value
    bool empty = false;     // the tag ended with "/>"
};

// The extent of the tag whose "<" is at text[lt].
TagExtent scanTag(std::string_view text, size_t lt, TagReader::Options options = TagReader::Options::Html);

// Just after the ">" that ends the tag whose "<" is at text[lt]; the text's
// size when the tag never ends.
inline size_t tagEnd(std::string_view text, size_t lt)
{
    return scanTag(text, lt).end;
}

} // namespace html

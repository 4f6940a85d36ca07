/*
 * TagReader is a small state machine fed the characters of one tag. It tracks whether it is in
 * markup, waiting for a value, or in an unquoted or quoted value, and it reports each character's
 * Role. scanTag starts a reader just after the "<" and reads until a character comes back as
 * Role::Ends. If no character does, scanTag reports the text's end and whether a quote was still
 * open.
 */
#include "platform/text/HtmlTagScanner.h"

namespace html {

TagReader::Role TagReader::read(char c)
{
    // The previous character is kept so that the ending ">" can tell whether "/" stood just before
    // it.
    const char previous = m_previous;
    m_previous = c;
    const bool quote = c == '"' || c == '\'';
    switch (m_state) {
    case State::QuotedValue:
        // Inside a value only the quote that opened it closes it; ">" and the other quote are
        // ordinary value characters.
        if (c != m_quote)
            return Role::Quoted;
        m_quote = 0;
        m_state = State::Markup;
        m_lastMarkup = c;
        return Role::ClosesQuote;
    case State::BeforeValue:
        if (isSpace(c))
            return Role::Markup;
        if (quote) {
            m_quote = c;
            m_state = State::QuotedValue;
            return Role::OpensQuote;
        }
        if (c == '>')
            break;
        m_state = State::UnquotedValue;
        m_lastMarkup = c;
        return Role::Markup;
    case State::UnquotedValue:
    case State::Markup:
        if (c == '>')
            break;
        if (quote) {
            // In `<a href=\"x\">`, the "=" moves the reader to BeforeValue and the backslash
            // starts an unquoted value. The quote after that backslash then opens a value.
            if (m_options == Options::ScriptEscapes && (m_lastMarkup == '\\' || m_lastMarkup == '=')) {
                m_quote = c;
                m_state = State::QuotedValue;
                return Role::OpensQuote;
            }
            m_lastMarkup = c;
            return Role::StrayQuote;
        }
        if (isSpace(c)) {
            m_state = State::Markup;
            return Role::Markup;
        }
        if (c == '=' && m_state == State::Markup)
            m_state = State::BeforeValue;
        m_lastMarkup = c;
        return Role::Markup;
    }
    // The ">" that ends the tag.
    m_endedEmpty = m_state == State::Markup && previous == '/';
    m_state = State::Markup;
    m_lastMarkup = c;
    return Role::Ends;
}

void TagReader::continueQuote()
{
    // Right after ClosesQuote, m_previous is that closing quote, so the value reopens with the
    // same quote character.
    m_quote = m_previous;
    m_state = State::QuotedValue;
}

TagExtent scanTag(std::string_view text, size_t lt, TagReader::Options options)
{
    TagExtent extent;
    TagReader reader(options);
    for (size_t i = lt + 1; i < text.size(); ++i) {
        if (reader.read(text[i]) == TagReader::Role::Ends) {
            extent.end = i + 1;
            extent.closed = true;
            extent.empty = reader.endedEmpty();
            return extent;
        }
    }
    extent.end = text.size();
    extent.openQuote = reader.inQuote();
    return extent;
}

} // namespace html

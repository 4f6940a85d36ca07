#pragma once
// A lenient XML scanner for XML-RPC answers. Servers send answers that a
// strict XML reader stops at: PHP notices printed before the declaration,
// tags in capitals, end tags in the wrong place. This scanner looks at each
// byte once and delivers start tags, end tags and content; it never checks
// nesting, so the response parser decides what a misplaced tag means.
//
// - Text before the XML declaration, comments, processing instructions and
//   the declaration itself are passed over.
// - The document is read in the encoding it declares: UTF-16 (by its
//   byte-order mark, or by the bytes of "<?" when it has none), any
//   encoding that the declaration names and Qt knows (the ISO-8859 family,
//   the Windows code pages, KOI8 and so on), else UTF-8. ISO-8859-1 and
//   US-ASCII are read as Windows-1252, as browsers read them, since servers
//   that declare them mostly send that. A document that declares nothing
//   and is not valid UTF-8 is read as Windows-1252. Content comes out as
//   Windows-1252; a character the code page lacks becomes the text "&#N;".
// - CDATA sections are content, taken literally.
// - The five named entities and character references are replaced; an
//   unknown entity stays as written. Nothing is expanded from a document type
//   declaration, and a document that declares entities is refused.
// - An empty-element tag "<x/>" is a start tag followed by an end tag.
#include <string>
#include <string_view>
#include <vector>

namespace xmlscan {

// The encoding named in the XML declaration at the start of `doc`, lower
// case, or "".
std::string declaredEncoding(std::string_view doc);

// True when the bytes are UTF-16: a byte-order mark, or "<?" as UTF-16.
bool isUtf16(std::string_view raw);

class XmlScanner
{
public:
    enum class Part { StartTag, EndTag, Content, End, Refused };

    // `raw` is the answer as received; it must outlive the scanner.
    explicit XmlScanner(std::string_view raw);
    XmlScanner(const XmlScanner &) = delete;
    XmlScanner &operator=(const XmlScanner &) = delete;

    Part next();
    // The tag's name as written, without blanks around it.
    std::string_view name() const { return m_name; }

    // The content: every piece of text and CDATA between two tags.
    // True when it holds only characters 0 to 32.
    bool contentIsBlank() const;
    // The content's characters in Windows-1252.
    void appendContent(std::string &out) const;

private:
    struct Piece
    {
        std::string_view text;
        bool literal; // CDATA, or a "<" that starts no markup
    };

    bool scanMarkup();
    bool scanTag();

    std::string_view m_doc;
    std::string m_converted; // the document as UTF-8, when it came in another encoding
    bool m_utf8 = true;
    size_t m_pos = 0;
    std::string_view m_name;
    std::vector<Piece> m_pieces;
    bool m_refused = false;      // the document declares entities
    bool m_pendingEnd = false;   // an empty-element tag still owes its end tag
    bool m_pendingTag = false;   // a tag was read while content was collected
    Part m_tagPart = Part::End;
    bool m_tagEmpty = false;
    std::string_view m_tagName;
};

} // namespace xmlscan

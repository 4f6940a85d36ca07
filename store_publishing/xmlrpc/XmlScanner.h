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
//   the Windows code pages, KOI8 and so on), else UTF-8, as XML says.
//   ISO-8859-1 and US-ASCII are read as Windows-1252, as browsers read
//   them, since servers that declare them mostly send that. In UTF-8 a byte
//   that starts no sequence is read as its Windows-1252 character. Content
//   comes out as Windows-1252; a character the code page lacks becomes the
//   text "&#N;".
// - CDATA sections are content, taken literally.
// - The five named entities and character references are replaced; an
//   unknown entity stays as written. Nothing is expanded from a document type
//   declaration, and a document that declares entities is refused.
// - An empty-element tag "<x/>" is a start tag followed by an end tag.
//
// The scanner reads a whole document, or one that arrives in pieces (feed()
// and finish()), with the same parts either way. A fed document is held only
// as far as it is not read yet: content is converted as it comes, so a
// value of megabytes is held once, as its Windows-1252 text. The bytes are
// held only until the XML declaration is found (and whole, for a document
// that has none); the declaration decides the encoding, with or without a
// name in it.
#include <memory>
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
    // More: a fed document needs more bytes before the next part.
    enum class Part { StartTag, EndTag, Content, End, Refused, More };

    // `raw` is the answer as received; it must outlive the scanner.
    explicit XmlScanner(std::string_view raw);
    // A document that will arrive through feed().
    XmlScanner();
    ~XmlScanner();
    XmlScanner(const XmlScanner &) = delete;
    XmlScanner &operator=(const XmlScanner &) = delete;

    // The next bytes of a fed document, as received. Parts already taken
    // (names, content) are no longer valid afterwards.
    void feed(std::string_view bytes);
    // The document is complete: next() reads to its end.
    void finish();
    // True when a fed document had to be held whole (see above): next()
    // then gives nothing, and the document is read with the first
    // constructor from takeHeldDocument().
    bool holdsWholeDocument() const { return m_holdWhole; }
    // True once a fed document is read as it arrives (before that, and when
    // it is held whole, everything is read at the end).
    bool readsWhileFed() const;
    std::string takeHeldDocument();
    // Content of a fed document that the reader will pass over need not be
    // converted: only that there was some is kept.
    void setDiscarding(bool discarding) { m_discarding = discarding; }

    Part next();
    // The tag's name as written, without blanks around it.
    std::string_view name() const { return m_name; }

    // The content: every piece of text and CDATA between two tags.
    // True when it holds only characters 0 to 32.
    bool contentIsBlank() const;
    // The content's characters in Windows-1252.
    void appendContent(std::string &out) const;
    // The same, moved out where it was converted already (a fed document).
    void takeContent(std::string &out);

private:
    struct Piece
    {
        std::string_view text;
        bool literal; // CDATA, or a "<" that starts no markup
    };

    enum class Markup { Tag, Passed, Incomplete };
    Markup scanMarkup();
    Markup scanTag();
    void addPiece(std::string_view text, bool literal);
    size_t takeText(std::string_view text, bool literal, bool complete);
    Part nextFed();
    // A part owed by a tag read before: the end of an empty-element tag, or
    // a tag read while content was collected. False when none is owed.
    bool owedPart(Part &part);
    struct Feeding;
    void readProlog(std::string_view bytes, bool ending);
    bool startScan(bool ending);
    void appendDocument(std::string_view bytes);
    void dropRead();
    void dropContent();

    std::string_view m_doc;
    std::string m_converted; // the document as UTF-8, when it came in another encoding
    bool m_utf8 = true;
    size_t m_pos = 0;
    std::string_view m_name;
    std::vector<Piece> m_pieces;
    bool m_refused = false;    // the document declares entities
    bool m_pendingEnd = false; // an empty-element tag still owes its end tag
    bool m_pendingTag = false; // a tag was read while content was collected
    Part m_tagPart = Part::End;
    bool m_tagEmpty = false;
    std::string_view m_tagName;

    // A fed document.
    std::unique_ptr<Feeding> m_feeding;
    bool m_final = true; // the whole document is at hand
    bool m_holdWhole = false;
    bool m_discarding = false;
    std::string m_buffer;   // the document's bytes not read yet (m_doc views it)
    size_t m_wantBytes = 0; // an incomplete markup at m_pos is read again with this many
    bool m_inCdata = false;
    bool m_hasPieces = false; // the content has a piece (maybe empty)
    bool m_contentBlank = true;
    bool m_contentTaken = false; // the content was delivered; the next part starts anew
    std::string m_content;       // the content so far, converted (its end)
    // The start of a long content, moved aside as it grows (see takeText()).
    struct SetAside;
    std::vector<SetAside> m_setAside;
    size_t m_setAsideBytes = 0;
};

} // namespace xmlscan

#pragma once
// A tolerant one-pass HTML scanner. It cuts a document into tags, comments
// and body text and hands each token to a handler, which may keep it, rebuild
// a tag from its edited attribute list, or replace it. Tags are read as
// browsers read them: a quoted value may hold line breaks, "<", ">" and the
// other quote, any white space separates attributes, and "/>" ends an empty
// element. Broken markup from the clipboard is expected: a stray quote inside
// a tag is neutralised.
#include "platform/text/HtmlTagScanner.h"

#include <functional>
#include <string>
#include <vector>

class HtmlTagParser;

// What a tag handler asks for: keep the tag, rebuild it from the attribute
// list, or replace it by the handler's raw text.
enum ModifyType { ModifyNone = 0, ModifyParams = 1, ModifyRaw = 2 };

// Positions are 1-based in the document as it stands while the scan runs.
using TagHandler = std::function<void(HtmlTagParser &sender, const std::string &tagType, std::vector<std::string> &params,
                                      std::string &rawTag, size_t startPos, size_t iLength, ModifyType &modified)>;
using BodyTextHandler
    = std::function<void(HtmlTagParser &sender, std::string &rawText, size_t startPos, size_t iLength, bool &modified)>;

class HtmlTagParser
{
public:
    // The attribute-list items that stand for line breaks inside a tag.
    static constexpr const char *kMarkCrlf = "\xAB\xBB";
    static constexpr const char *kMarkCr = "\xAB";
    static constexpr const char *kMarkLf = "\xBB";

    // Scans the document once, raising the events; leaves the changed
    // document in Lines.
    void execute();

    // The tag type in upper case ("A", "/A", "IMG"); fills `list` with the tag
    // name, each attribute as written, a marker per line break between
    // attributes, and "/" for the "/>" of an empty element. A text that is
    // not "<...>" gives an empty type and leaves `list` alone. Quotes open
    // values as `options` of the tag scanner say (in HTML only after "=");
    // any other quote is part of its word, and a doubled quote inside a
    // value stands for one quote character.
    static std::string splitTag(const std::string &rawTag, std::vector<std::string> &list,
                                html::TagReader::Options options = html::TagReader::Options::Html);
    static std::string buildTag(const std::vector<std::string> &list);
    // The value without enclosing quotes; `quoteChar` gets the quote, or a
    // blank when the value was not quoted.
    static std::string unquote(const std::string &value, char &quoteChar);
    static std::string quote(const std::string &value, char quoteChar, bool force);

    std::vector<std::string> lines;
    std::string originalUrl;
    TagHandler onTag;
    BodyTextHandler onBodyText;
    BodyTextHandler onComment;
};

// Makes the A HREF, IMG SRC and the IMG and SOURCE SRCSET targets of an HTML
// fragment absolute against the URL of the page it came from.
class RelativeUrlFixer
{
public:
    // With an empty base URL the HTML comes back byte for byte; otherwise the
    // lines come back each ended with CR LF.
    static std::string fixRelativeUrLs(const std::string &baseURL, const std::string &html);

    void handleTag(HtmlTagParser &sender, const std::string &tagType, std::vector<std::string> &params,
                   std::string &rawTag, size_t startPos, size_t iLength, ModifyType &modified);

    std::string baseUrl;
};

#pragma once
// Stateless conversions between plain text and HTML markup on Windows-1252
// byte strings: entity encoding before texts go to a blog server, the markup
// of collected links and images, previews and titles of dropped items, and
// the body of an edited document.
#include <string>
#include <string_view>
#include <vector>

// Removes every CR; every LF becomes a blank when `lfToBlank`, else it goes.
std::string stripLineBreaks(const std::string &text, bool lfToBlank);
// The line breaks of a post body, for servers that turn each one into a
// paragraph or line break of their own: a line break that parts two
// characters of text becomes one blank, one between two tags goes, and
// inside <pre>, <textarea>, <script> and <style> every line break stays.
std::string stripBodyLineBreaks(const std::string &html);

// True when the text holds a tag of an HTML element: "<p>", "<a href=x>",
// "</div>", "<br/>". Other angle brackets ("<john@example.com>",
// "vector<int>", "a < b > c") are text.
bool hasHtmlTag(const std::string &text);

// "&#" + the decimal code + ";".
std::string numericEntity(int code);
// The numeric reference of "&", "<", ">" and of the bytes that have an HTML
// entity (131, 133, 137, 145-153, 160-255); any other byte as it is.
std::string charToEntity(char c);
// Numeric references for the entity bytes other than "&", "<" and ">", so
// markup and existing entities pass untouched.
std::string encodeEntities(const std::string &text);
// UTF-8 sequences of the common Western characters, as found in the HTML that
// browsers put on the clipboard, turned into entities.
std::string replaceUtf8Chars(const std::string &text);

// One row of the table behind replaceUtf8Chars; the rows apply in order.
struct Utf8Replacement
{
    std::string utf8;
    std::string replacement;
};
const std::vector<Utf8Replacement> &utf8ReplacementTable();

// Code point of a named character reference of HTML ("eacute" gives U+00E9;
// names are case-sensitive), 0 when the name is unknown. The few names that
// stand for two characters give the first here (htmlReferenceAt gives both).
char32_t htmlEntityCodePoint(std::string_view name);

// Decodes one character reference at text[i] ("&amp;", "&#233;", "&#x20AC;",
// any name of HTML's list, and "&NBSP;", "&QUOT;", "&LT;", "&GT;", "&AMP;"
// in capitals). Returns the code point and advances i past it, or returns 0
// and leaves i alone when the text there is no reference. A name that stands
// for two characters gives the second in `second` (else 0 there). Numeric
// references 128-159 name the Windows-1252 characters of those bytes, as
// browsers read them.
char32_t htmlReferenceAt(std::string_view text, size_t &i, char32_t *second = nullptr);
// A name or title as a server escaped it ("Music &amp; Film"), as the
// program's text: each reference becomes its character, and a character the
// code page lacks its carried "&#N;".
std::string decodeHtmlReferences(std::string_view text);

// A post that its blog formats by line breaks, as the blog shows it: when
// the HTML holds no block element, the text between blank lines becomes a
// paragraph and a single line break inside it a <br />. Such posts are what
// a blog's own plain editor writes; any other HTML is returned unchanged.
std::string paragraphsFromLineBreaks(const std::string &html);

// A link to `url` titled `title`: an anchor that opens a new window, or
// plain text without `markup`.
std::string linkHtml(const std::string &title, const std::string &url, bool markup);
// An image, or a link to it with `asLink`; the URL alone without `markup`.
std::string imageHtml(const std::string &title, const std::string &url, bool asLink, bool markup);

// The preview (first 252 characters of the plain text) and the title (first
// 46 characters of the preview) of an HTML item. A character reference
// ("&#937;", "&eacute;") counts as one character and is never cut.
void makePreview(const std::string &html, std::string &title, std::string &preview);

// The document with every charset it declares (META tags, an XML
// declaration) rewritten to "utf-8", for a file written in UTF-8.
std::string declareUtf8Charset(const std::string &html);

// The text between "<BODY>" and "</BODY>"; the whole text without "<BODY>".
std::string bodyOf(const std::string &html);
// What a whole HTML document shows: the content of its body element (its
// start tag may carry attributes). Without a body, the markup that only
// declares (document type, <html>, <head> with its style sheets, <meta>,
// <title>) goes from the front and "</body>" and "</html>" from the end; a
// fragment without any of these comes back as it is.
std::string documentContent(const std::string &html);
// Plain text of markup, as a browser shows it: blocks (paragraphs, headings,
// lists, tables; whatever their attributes) are parted by an empty-looking
// line (an opening block) or a line break (a closing block, a line break, a
// row, an item), cells by a blank; runs of white space become one blank;
// tags, comments, and what scripts, style sheets and the head hold go; every
// character reference is decoded (a no-break space to a blank, a character
// the code page lacks to its "&#N;"). A text without an HTML tag keeps its
// line breaks and angle brackets and only has its references decoded.
std::string htmlToText(const std::string &html);
// Markup of a text: a text with HTML tags only gets its entities encoded;
// plain text becomes one DIV per line, its "<" and ">" escaped as "&lt;" and
// "&gt;".
std::string textToHtml(const std::string &text);

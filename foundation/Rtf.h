#pragma once
// Rich text: the editor's "Save as RTF" export, and rich text dropped on the
// drop window turned into HTML. Input may be RTF, HTML or plain text; the kind
// is detected from the text. All texts are Windows-1252 byte strings.
#include <functional>
#include <string>

// Where the pictures of a document come from when it is written as RTF,
// besides data: URLs, file: URLs and absolute paths, which are always read.
struct RtfPictureSources
{
    // The folder that relative addresses are read against (Windows-1252, as
    // the program keeps paths); empty: a relative picture cannot be had.
    std::string documentFolder;
    // The bytes of a web picture (http, https); empty, or an exception,
    // when it cannot be had. Unset: web pictures are not fetched.
    std::function<std::string(const std::string &url)> fetch;
};

// A web picture through the program's HTTP client, with the limits of a
// picture: its size (64 MB), the connect time-out, the low-speed limit and a
// deadline of one minute. Throws http::HttpError when it cannot be had.
std::string fetchWebPicture(const std::string &url);

// RTF of the text. RTF input comes back as it is. A picture that cannot be
// had is written as its alternative text and address.
std::string convertToRtf(const std::string &text, const RtfPictureSources &pictures = {});
// HTML of the body only (no document frame). HTML input gives its body.
std::string convertToHtml(const std::string &text);

enum class TextKind { Plain, Html, Rtf };
// RTF when the text opens with "{\rtf" (after blanks); HTML when it holds a
// tag of an HTML element (hasHtmlTag).
TextKind detectTextKind(const std::string &text);

// The writer: paragraphs, line breaks, bold, italic, underline, strike-through,
// superscript and subscript, text colours (a colour table), font sizes and
// faces, monospace for PRE and CODE, headings as larger bold text, paragraph
// alignment, blockquote indents, horizontal rules, lists as indented
// paragraphs with bullets or numbers (from the list's start), links as
// HYPERLINK fields that look like links, tables as RTF tables with borders,
// column widths and merged cells, and pictures embedded with their size (PNG
// and JPEG as they are, others as PNG) from data: URLs, local files, relative
// addresses and the web (`pictures`); a picture that cannot be had becomes
// its alternative text and its address in brackets.
// Bytes 0x80-0xFF are written \'hh; characters outside the code page
// (numeric references in the HTML) are written \uN\'3f.
std::string htmlToRtf(const std::string &html, const RtfPictureSources &pictures = {});
std::string plainToRtf(const std::string &text);
// The reader: body HTML with paragraphs, line breaks, bold, italic,
// underline and links (with their title and target); table cells parted by
// TABs. Text is decoded by the code page the document declares (\ansicpg,
// the current font's \fcharset or \cpg), \uN by its own; hidden text, the
// ANSI branch of \upr, font, colour and picture tables and unknown "\*"
// destinations are skipped.
std::string rtfToHtml(const std::string &rtf);

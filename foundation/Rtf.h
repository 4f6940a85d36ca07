#pragma once
// Rich text: the editor's "Save as RTF" export, and rich text dropped on the
// drop window turned into HTML. Input may be RTF, HTML or plain text; the kind
// is detected from the text. All texts are Windows-1252 byte strings.
#include <string>

// RTF of the text. RTF input comes back as it is.
std::string convertToRtf(const std::string &text);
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
// column widths and merged cells, and pictures from local files and data:
// URLs embedded with their size (PNG and JPEG as they are, others as PNG).
// Bytes 0x80-0xFF are written \'hh; characters outside the code page
// (numeric references in the HTML) are written \uN\'3f.
std::string htmlToRtf(const std::string &html);
std::string plainToRtf(const std::string &text);
// The reader: body HTML with paragraphs, line breaks, bold, italic,
// underline and links (with their title and target); table cells parted by
// TABs. Text is decoded by the code page the document declares (\ansicpg,
// the current font's \fcharset or \cpg), \uN by its own; hidden text, the
// ANSI branch of \upr, font, colour and picture tables and unknown "\*"
// destinations are skipped.
std::string rtfToHtml(const std::string &rtf);

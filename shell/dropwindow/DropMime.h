#pragma once
// What a drag-and-drop delivered, in the shape the dropped-data extraction
// reads (DroppedFormats): the drop window's bridge from Qt's MIME data to the
// clipboard formats the extraction was written for.
//
// - HTML ("text/html") becomes the HTML clipboard format, with the page's
//   address from the browsers' private source-URL formats, as the ANSI text.
//   Its bytes (UTF-8 from today's browsers) are decoded by their byte-order mark, as UTF-16 when their
//   zero bytes tell so, by the character set a META tag declares, else as
//   UTF-8.
// - Plain text gives the Unicode text (UTF-8) and, when there is no HTML, the
//   ANSI text; rich text ("text/rtf" and its aliases) the rich text.
// - The URI list (its "#" comment lines skipped) splits into local files (the
//   file format) and the first other address (the URL format, titled from
//   the browsers' link formats: "_NETSCAPE_URL", "text/x-moz-url", and
//   Firefox's "text/x-moz-url-data" with "text/x-moz-url-desc"); an address
//   inside a mail program is taken
//   only when there is no other. Without a URI list, GNOME's file list and
//   the file Firefox and Thunderbird offer give the files.
// - A plain text that is one address and nothing else, or a dropped Internet
//   shortcut (".url"), also fills the URL format.
// - Any image format, or picture bytes as Chromium's octet stream, marks the
//   bitmap format.
#include "foundation/DropData.h"

#include <string>

class QMimeData;

DroppedFormats droppedFormatsFromMime(const QMimeData &mime);

// The HTML clipboard format around a fragment: the eight header lines
// ("Version:" to "SourceURL:") with byte offsets, then the fragment between
// "<!--StartFragment-->" and "<!--EndFragment-->" markers. Both texts are
// UTF-8; the result is UTF-8 bytes.
std::string htmlClipboardData(const std::string &fragmentUtf8, const std::string &sourceURLUtf8);

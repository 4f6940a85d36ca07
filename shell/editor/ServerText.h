#pragma once
// Text from the blog server as the editor window's boxes and lists show it.
#include <QString>

#include <string>

namespace ServerCommands {

// Server text (Windows-1252) for a plain box: the references "&#N;" that
// stand for characters the code page lacks show as those characters. Typed
// back through cp1252::fromUnicode it gives the same bytes again.
QString serverTextToBox(const std::string &text);
// A name the server lists (a category, a post's title in the posts list) as
// shown: the references it escaped its characters with decoded.
QString serverNameToBox(const std::string &name);

} // namespace ServerCommands

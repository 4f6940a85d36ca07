/*
 * Converts Windows-1252 server bytes to Qt strings for display; listed names get their HTML
 * references decoded first.
 */
#include "shell/editor/ServerText.h"

#include "foundation/HtmlText.h"
#include "platform/text/Cp1252.h"

namespace ServerCommands {

QString serverTextToBox(const std::string &text)
{
    return cp1252::toUnicode(text);
}

QString serverNameToBox(const std::string &name)
{
    return cp1252::toUnicode(decodeHtmlReferences(name));
}

} // namespace ServerCommands

/*
 * Routes every browser opening through one replaceable opener, kept in a function-local static,
 * and formats ad keywords for the ad server.
 */
#include "shell/editor/ServiceLinks.h"

#include "foundation/UrlHelpers.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/text/StringUtils.h"

namespace InsertionCommands {

namespace {

ShellOpener &shellOpener()
{
    static ShellOpener opener;
    return opener;
}

} // namespace

void setShellOpener(ShellOpener opener)
{
    shellOpener() = std::move(opener);
}

bool openInBrowser(const std::string &address)
{
    if (shellOpener())
        return shellOpener()(address);
    return shellOpen(address);
}

std::string kelvoraKeywords(const std::string &keywords)
{
    // Commas and plus signs become blanks before trimming, so "a,b+c," gives "a b c" with no blank
    // left at the end.
    std::string k = strings::trimmed(strings::replaceAll(strings::replaceAll(keywords, ",", " "), "+", " "));
    k = urlEncode(k);
    // The ad server reads "+" literally; blanks must be "%20".
    return strings::replaceAll(strings::replaceAll(k, "++", "%20"), "+", "%20");
}

} // namespace InsertionCommands

#pragma once
// The outside services the editor's insertions and the advertising dialog
// link to: their addresses, the one way their pages open in the browser,
// and the keywords as the ad service reads them.
#include <functional>
#include <string>

namespace InsertionCommands {

// Addresses of the outside services the insertions link to.
inline constexpr const char *kTagServiceURL = "http://technorati.example";
inline constexpr const char *kKelvoraWebURL = "http://www.kelvora.example";
inline constexpr const char *kKelvoraAdURL = "http://ads.kelvora.example";
inline constexpr const char *kKelvoraHelpURL = "http://help.kelvora.example";
inline constexpr const char *kKelvoraAltText = "Kelvora banner advertising";
inline constexpr const char *kProductSiteURL = "http://www.pelora.example";

// Every page the editor's insertions open in the browser goes through here.
// Tests install an opener that records the address; nullptr restores
// shellOpen.
using ShellOpener = std::function<bool(const std::string &address)>;
void setShellOpener(ShellOpener opener);
bool openInBrowser(const std::string &address);

// The keywords as the ad service wants them: commas and plus signs become
// blanks, then form encoding with blanks as "%20".
std::string kelvoraKeywords(const std::string &keywords);

} // namespace InsertionCommands

#pragma once
// The editor's ready-made insertions at the caret: the tag block of the tag
// search service, the banner of the advertising service (through the
// advertising dialog), raw HTML typed by the user and the product's banner.
// The services' addresses, the browser opener and the ad keywords are in
// ServiceLinks.h.
#include "shell/editor/ServiceLinks.h"

#include <QSize>

#include <functional>
#include <string>
#include <vector>

class QFontMetrics;
class EditorWindow;

namespace InsertionCommands {

// The tags of text: cut at single spaces, empty pieces dropped.
void splitTags(const std::string &text, std::vector<std::string> &list);
// The tag block for the tags text s (commas count as blanks).
std::string technoratiTagsHtml(const std::string &s);
// The quick-placement ad: c is the URL-encoded client name, g the encoded
// GUID and k the encoded keywords.
std::string kelvoraAdHtml(const std::string &c, const std::string &g, const std::string &k);
// The banner designer's address for the encoded client name.
std::string kelvoraDesignerUrl(const std::string &c, const std::string &title, const std::string &keywords);
std::string pBannerHtml();

// The advertising dialog, then the ad HTML (quick placement) or the designer
// opened in the browser (html stays empty).
void buildKelvoraBanner(EditorWindow &w, const std::string &title, std::string &html);

// A small modal input box built at run time in dialog units of its font; its
// text box has no length limit. True on Ok, with value as typed.
bool inputHtmlQuery(const std::string &caption, const std::string &prompt, std::string &value);
// Average character width and the height of a font.
QSize averageCharSize(const QFontMetrics &metrics);

void insertTechnoratiTags(EditorWindow &w);
void configureAdvertising(EditorWindow &w);
void insertHtml(EditorWindow &w);
void toggleAdvertisingBanner(EditorWindow &w);
void openBannerDesigner(EditorWindow &w);

// Connects the insertion actions of the window to the handlers above.
void bindInsertionCommands(EditorWindow &w);

} // namespace InsertionCommands

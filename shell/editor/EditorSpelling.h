#pragma once
// Spelling commands of the editor window: Spell Check, Thesaurus and Spell
// Setup, with the user's spelling configuration. The check itself is in
// platform/spelling/HtmlSpellCheck.h; the configuration and its word lists
// are in SpellConfig.h.
#include "shell/editor/SpellConfig.h"

class EditorWindow;

namespace SpellingCommands {

// The message at the end of a check that was not cancelled.
inline constexpr const char *kSpellCheckComplete = "The spelling check is complete.";

// --- Commands ----------------------------------------------------------------

void spellCheck(EditorWindow &w);
void thesaurus(EditorWindow &w);
void spellSetup(EditorWindow &w);
void bindSpellingCommands(EditorWindow &w);

} // namespace SpellingCommands

/*
 * Hands the editor window to every command set in turn, so the sets bind their own actions and the
 * window depends on none of them.
 */
#include "shell/editor/EditorCommands.h"

#include "shell/editor/EditorEditing.h"
#include "shell/editor/EditorFiles.h"
#include "shell/editor/EditorInsertions.h"
#include "shell/editor/EditorMail.h"
#include "shell/editor/EditorServerCommands.h"
#include "shell/editor/EditorSpelling.h"
#include "shell/editor/EditorTables.h"

void bindAllCommands(EditorWindow &w)
{
    // The editing set records in its per-window state that it is bound, so a repeated call
    // connects none of its actions twice.
    EditingCommands::bindEditingCommands(w);
    FileCommands::bindFileCommands(w);
    SpellingCommands::bindSpellingCommands(w);
    InsertionCommands::bindInsertionCommands(w);
    TableCommands::bindTableCommands(w);
    MailCommands::bindMailCommands(w);
    ServerCommands::bindServerCommands(w);
}

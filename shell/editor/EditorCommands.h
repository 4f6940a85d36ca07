#pragma once
// The editor window with its commands: the window binds only its own
// actions; every command set of the menus binds its actions here, so that
// the sets depend on the window and never the window on them.
class EditorWindow;

// Binds the actions of every command set (editing, files, spelling,
// insertions, tables, mail, server) to the window. Whoever makes an
// EditorWindow calls it once the window is built; a second call binds
// nothing twice.
void bindAllCommands(EditorWindow &w);

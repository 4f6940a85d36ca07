#pragma once
// The user interface of the data module, the collected items and the image
// check: message boxes through the message service, the wait cursor, and the
// window kept painting while the database is busy. The program installs it
// where each role starts; tests that see those boxes install it too.

// Installs it into the data module (setDataModuleUi), the WorkPad
// (setWorkPadUi) and the image check (setRetouchPrompts).
void installStoreUi();
// Takes it out again: the quiet defaults apply.
void removeStoreUi();

// The image check's part alone (setRetouchPrompts), which the retouch
// dialogs install with themselves.
void installRetouchPrompts();

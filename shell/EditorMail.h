#pragma once
// The editor window's e-mail command: Post Email sends the current post as
// an HTML e-mail through the SMTP server of the settings.
class Tdlg_PLRHTMLEditor;

// Post Email: asks for the recipients (and a title when the post has none),
// fills the advertising placeholders and sends the whole document.
void act_PostToEmailExecute(Tdlg_PLRHTMLEditor &w);

// Connects act_PostToEmail to its handler (once, however often it is called).
void bindMailCommands(Tdlg_PLRHTMLEditor &w);

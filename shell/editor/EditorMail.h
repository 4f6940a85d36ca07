#pragma once
// The editor window's e-mail command: Post Email sends the current post as
// an HTML e-mail through the SMTP server of the settings.
class EditorWindow;

namespace MailCommands {

// Post Email: asks for the recipients (and a title when the post has none),
// fills the advertising placeholders and sends the whole document.
void postToEmail(EditorWindow &w);

// Connects postToEmail to its handler (once, however often it is called).
void bindMailCommands(EditorWindow &w);

} // namespace MailCommands

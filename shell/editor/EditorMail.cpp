#include "shell/editor/EditorMail.h"

#include "shell/editor/EditorCommandBinding.h"

#include "foundation/ProgramSettings.h"
#include "foundation/Constants.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/StringUtils.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorWindow.h"
#include "platform/network/MailSender.h"

#include <QAction>
#include <QLineEdit>

namespace MailCommands {

void postToEmail(EditorWindow &w)
{
    // A value of blanks only names no server either.
    if (!programSettings() || strings::trimmed(programSettings()->smtpServer).empty()
        || strings::trimmed(programSettings()->fromEmail).empty()) {
        showMessageBox(MessageKind::Information, "Please configure your SMTP Server and eMail address.");
        // The mail is not sent after the dialog: the user runs the command again.
        w.configureEmail();
        return;
    }

    std::string recipients;
    if (auto typed = askForText("To:", "Please specify a comma delimited list of recipients.", recipients))
        recipients = std::move(*typed);
    if (recipients.empty())
        return;

    // What is mailed is what is published: the body as the engine writes it.
    std::string h = w.htmlEditor()->bodyHtml();

    // As Post does: a character the code page lacks stays as its reference.
    std::string t = cp1252::fromUnicode(w.titleEdit()->text());
    if (t.empty() || strings::equalsIgnoringCase(t, defaultItemTitle)) {
        auto typed = askForText("Post Title", "Please provide a title for this post :", t);
        if (!typed)
            return;
        t = std::move(*typed);
        w.titleEdit()->setText(cp1252::toUnicode(t));
    }

    w.fillAdPlaceholders(h, t);

    std::string reason;
    bool cancelled = false;
    const bool ok = sendMail(programSettings()->smtpServer, programSettings()->fromName, programSettings()->fromEmail,
                             recipients, t, std::string(), h, &reason, &cancelled);
    if (ok)
        showMessageBox(MessageKind::Information, "Message Sent");
    else if (cancelled)
        showMessageBox(MessageKind::Information, reason);
    else
        showMessageBox(MessageKind::Error,
                       std::string("Unable to send message.") + strings::kCrLf + strings::kCrLf + reason);
}

void bindMailCommands(EditorWindow &w)
{
    bindEditorAction(w, "postToEmail", [&w] { postToEmail(w); });
}

} // namespace MailCommands

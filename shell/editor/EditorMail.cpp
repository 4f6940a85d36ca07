#include "shell/editor/EditorMail.h"

#include "shell/editor/EditorCommandBinding.h"

#include "foundation/ProgramSettings.h"
#include "foundation/Constants.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/widgets/MessageService.h"
#include "platform/text/Rtl.h"
#include "platform/editing/HtmlEditor.h"
#include "shell/editor/EditorWindow.h"
#include "platform/network/MailSender.h"

#include <QAction>
#include <QLineEdit>

namespace MailCommands {

void postToEmail(EditorWindow &w)
{
    // A value of blanks only names no server either.
    if (!programSettings() || rtl::trim(programSettings()->smtpServer).empty() || rtl::trim(programSettings()->fromEmail).empty()) {
        messageDlg(MsgKind::Information, "Please configure your SMTP Server and eMail address.");
        // The mail is not sent after the dialog: the user runs the command again.
        w.configureEmail();
        return;
    }

    std::string recipients;
    if (!inputQuery("To:", "Please specify a comma delimited list of recipients.", recipients) || recipients.empty())
        return;

    // What is mailed is what is published: the body as the engine writes it.
    std::string h = w.htmlEditor()->bodyHtml();

    // As Post does: a character the code page lacks stays as its reference.
    std::string t = cp1252::fromUnicode(w.titleEdit()->text());
    if (t.empty() || rtl::sameText(t, defaultItemTitle)) {
        if (!inputQuery("Post Title", "Please provide a title for this post :", t))
            return;
        w.titleEdit()->setText(cp1252::toUnicode(t));
    }

    w.fillAdPlaceholders(h, t);

    std::string reason;
    bool cancelled = false;
    const bool ok = sendMail(programSettings()->smtpServer, programSettings()->fromName, programSettings()->fromEmail, recipients,
                             t, std::string(), h, &reason, &cancelled);
    if (ok)
        messageDlg(MsgKind::Information, "Message Sent");
    else if (cancelled)
        messageDlg(MsgKind::Information, reason);
    else
        messageDlg(MsgKind::Error, std::string("Unable to send message.") + rtl::CRLF + rtl::CRLF + reason);
}

void bindMailCommands(EditorWindow &w)
{
    bindEditorAction(w, "postToEmail", [&w] { postToEmail(w); });
}

} // namespace MailCommands

#include "shell/EditorMail.h"

#include "shell/EditorCommandBinding.h"

#include "foundation/PlrIni.h"
#include "foundation/uconst_PLR.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/MessageService.h"
#include "platform/Rtl.h"
#include "platform/editing/ProfDHTMLEdit.h"
#include "shell/EditorWindow.h"
#include "platform/MailSender.h"

#include <QAction>
#include <QLineEdit>

void act_PostToEmailExecute(Tdlg_PLRHTMLEditor &w)
{
    // A value of blanks only names no server either.
    if (!PlrINI || rtl::trim(PlrINI->SMTPServer).empty() || rtl::trim(PlrINI->FromEmail).empty()) {
        messageDlg(MsgKind::Information, "Please configure your SMTP Server and eMail address.");
        // The mail is not sent after the dialog: the user runs the command again.
        w.act_ConfigureEmailExecute();
        return;
    }

    std::string recipients;
    if (!inputQuery("To:", "Please specify a comma delimited list of recipients.", recipients) || recipients.empty())
        return;

    // What is mailed is what is published: the body as the engine writes it.
    std::string h = w.DHTMLEdit->bodyHtml();

    // As Post does: a character the code page lacks stays as its reference.
    std::string t = cp1252::fromUnicode(w.cxte_ItemTitle->text());
    if (t.empty() || rtl::sameText(t, DefaultItemTitle)) {
        if (!inputQuery("Post Title", "Please provide a title for this post :", t))
            return;
        w.cxte_ItemTitle->setText(cp1252::toUnicode(t));
    }

    w.FillAdPlaceholders(h, t);

    std::string reason;
    const bool ok = SendMail(PlrINI->SMTPServer, PlrINI->FromName, PlrINI->FromEmail, recipients,
                             t, std::string(), h, &reason);
    if (ok)
        messageDlg(MsgKind::Information, "Message Sent");
    else
        messageDlg(MsgKind::Error, std::string("Unable to send message.") + rtl::CRLF + rtl::CRLF + reason);
}

void bindMailCommands(Tdlg_PLRHTMLEditor &w)
{
    bindEditorAction(w, "act_PostToEmail", [&w] { act_PostToEmailExecute(w); });
}

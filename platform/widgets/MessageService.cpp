#include "platform/widgets/MessageService.h"

#include "platform/text/Cp1252.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

class WidgetMessageService final : public MessageService
{
public:
    MsgResult show(const MessageRequest &r) override
    {
        QMessageBox box(QApplication::activeWindow());
        switch (r.kind) {
        case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
        case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
        case MsgKind::Plain: box.setIcon(QMessageBox::NoIcon); break;
        }
        box.setWindowTitle(r.caption.empty() ? defaultCaption(r.kind) : cp1252::toUnicode(r.caption));
        box.setText(cp1252::toUnicode(r.text));
        box.setTextFormat(Qt::PlainText);
        struct Pair { unsigned flag; QMessageBox::StandardButton button; MsgResult result; };
        static const Pair pairs[] = {
            {MbYes, QMessageBox::Yes, MsgResult::Yes},       {MbNo, QMessageBox::No, MsgResult::No},
            {MbOk, QMessageBox::Ok, MsgResult::Ok},          {MbCancel, QMessageBox::Cancel, MsgResult::Cancel},
            {MbAbort, QMessageBox::Abort, MsgResult::Abort}, {MbRetry, QMessageBox::Retry, MsgResult::Retry},
            {MbIgnore, QMessageBox::Ignore, MsgResult::Ignore},
        };
        QMessageBox::StandardButtons buttons;
        for (const auto &p : pairs)
            if (r.buttons & p.flag)
                buttons |= p.button;
        if (!buttons)
            buttons = QMessageBox::Ok;
        box.setStandardButtons(buttons);
        const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
        for (const auto &p : pairs)
            if (p.button == clicked)
                return p.result;
        return (r.buttons & MbCancel) ? MsgResult::Cancel : MsgResult::None;
    }

private:
    static QString defaultCaption(MsgKind kind)
    {
        switch (kind) {
        case MsgKind::Information: return QStringLiteral("Information");
        case MsgKind::Error: return QStringLiteral("Error");
        case MsgKind::Warning: return QStringLiteral("Warning");
        case MsgKind::Confirmation: return QStringLiteral("Confirm");
        case MsgKind::Plain: break;
        }
        return QApplication::applicationDisplayName();
    }
};

WidgetMessageService g_default;
MessageService *g_current = nullptr;

} // namespace

void setMessageService(MessageService *service) { g_current = service; }

MessageService &messageService() { return g_current ? *g_current : g_default; }

MsgResult messageDlg(MsgKind kind, const std::string &text, MsgButtons buttons, const std::string &caption)
{
    return messageService().show(MessageRequest{kind, text, caption, buttons});
}

void showMessage(const std::string &text)
{
    messageService().show(MessageRequest{MsgKind::Plain, text, {}, MbOk});
}

bool MessageService::inputQuery(const std::string &caption, const std::string &prompt, std::string &value)
{
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(cp1252::toUnicode(caption));
    dlg.setLabelText(cp1252::toUnicode(prompt));
    dlg.setTextValue(cp1252::toUnicode(value));
    if (auto *edit = dlg.findChild<QLineEdit *>())
        edit->setMaxLength(255);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = cp1252::fromUnicode(dlg.textValue());
    return true;
}

bool inputQuery(const std::string &caption, const std::string &prompt, std::string &value)
{
    return messageService().inputQuery(caption, prompt, value);
}

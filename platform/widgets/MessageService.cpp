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
    QMessageBox::StandardButton show(const MessageRequest &r) override
    {
        QMessageBox box(QApplication::activeWindow());
        switch (r.kind) {
        case MessageKind::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageKind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageKind::Confirmation:
            box.setIcon(QMessageBox::Question);
            break;
        case MessageKind::Plain:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        box.setWindowTitle(r.caption.empty() ? defaultCaption(r.kind) : cp1252::toUnicode(r.caption));
        box.setText(cp1252::toUnicode(r.text));
        box.setTextFormat(Qt::PlainText);
        const QMessageBox::StandardButtons buttons = r.buttons ? r.buttons
                                                               : QMessageBox::StandardButtons(QMessageBox::Ok);
        box.setStandardButtons(buttons);
        const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
        if (buttons.testFlag(clicked))
            return clicked;
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::NoButton;
    }

private:
    static QString defaultCaption(MessageKind kind)
    {
        switch (kind) {
        case MessageKind::Information:
            return QStringLiteral("Information");
        case MessageKind::Error:
            return QStringLiteral("Error");
        case MessageKind::Warning:
            return QStringLiteral("Warning");
        case MessageKind::Confirmation:
            return QStringLiteral("Confirm");
        case MessageKind::Plain:
            break;
        }
        return QApplication::applicationDisplayName();
    }
};

WidgetMessageService g_default;
MessageService *g_current = nullptr;

} // namespace

void setMessageService(MessageService *service)
{
    g_current = service;
}

MessageService &messageService()
{
    return g_current ? *g_current : g_default;
}

QMessageBox::StandardButton showMessageBox(MessageKind kind, const std::string &text,
                                           QMessageBox::StandardButtons buttons, const std::string &caption)
{
    return messageService().show(MessageRequest{kind, text, caption, buttons});
}

void showMessage(const std::string &text)
{
    messageService().show(MessageRequest{MessageKind::Plain, text, {}, QMessageBox::Ok});
}

std::optional<std::string> MessageService::askForText(const std::string &caption, const std::string &prompt,
                                                      const std::string &value)
{
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(cp1252::toUnicode(caption));
    dlg.setLabelText(cp1252::toUnicode(prompt));
    dlg.setTextValue(cp1252::toUnicode(value));
    if (auto *edit = dlg.findChild<QLineEdit *>())
        edit->setMaxLength(255);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return cp1252::fromUnicode(dlg.textValue());
}

std::optional<std::string> askForText(const std::string &caption, const std::string &prompt, const std::string &value)
{
    return messageService().askForText(caption, prompt, value);
}

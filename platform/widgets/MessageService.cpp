/*
 * Implements the message service and the free functions that send every box and prompt through
 * whichever service is current. A file-scope widget service is the default. setMessageService
 * swaps in another by raw pointer, and messageService() picks the current one on each call, so a
 * swap takes effect with the next box. Text is passed in Windows-1252 and converted to and from
 * Unicode only at the Qt boundary. The base class supplies the plain input box, and its picture
 * prompt falls back to that box; the widget service overrides the picture prompt to add a file
 * chooser.
 */
#include "platform/widgets/MessageService.h"

#include "platform/text/Cp1252.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

class WidgetMessageService final : public MessageService
{
public:
    // The standard input box with one more button: the address of a
    // picture may be typed, or a file chosen. The box takes paths longer
    // than the 255 characters of a plain input box.
    std::optional<std::string> askForPicture(const std::string &caption, const std::string &prompt,
                                             const std::string &value) override
    {
        QInputDialog dlg(QApplication::activeWindow());
        dlg.setWindowTitle(cp1252::toUnicode(caption));
        dlg.setLabelText(cp1252::toUnicode(prompt));
        dlg.setTextValue(cp1252::toUnicode(value));
        // The input box lays itself out, its buttons included, when it is
        // first measured.
        (void) dlg.sizeHint();
        // When no button box is found, the prompt is still shown, but without a Browse button.
        auto *buttons = dlg.findChild<QDialogButtonBox *>();
        if (buttons) {
            QPushButton *browse = buttons->addButton(QStringLiteral("&Browse..."), QDialogButtonBox::ActionRole);
            browse->setObjectName(QStringLiteral("browseButton"));
            // Keeps Enter in the text box going to OK rather than opening the file chooser.
            browse->setAutoDefault(false);
            QObject::connect(browse, &QPushButton::clicked, &dlg, [&dlg] {
                QFileDialog files(&dlg, QStringLiteral("Choose a Picture"));
                files.setObjectName(QStringLiteral("pictureFileDialog"));
                files.setFileMode(QFileDialog::ExistingFile);
                files.setNameFilters({QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.svg *.ico)"),
                                      QStringLiteral("All files (*)")});
                // A typed file: address preselects that file in the chooser. Any other text, such
                // as a web address, leaves the chooser at its own starting folder.
                const QUrl typed(dlg.textValue());
                if (typed.isLocalFile())
                    files.selectFile(typed.toLocalFile());
                if (files.exec() == QDialog::Accepted && !files.selectedFiles().isEmpty())
                    dlg.setTextValue(QUrl::fromLocalFile(files.selectedFiles().constFirst()).toString());
            });
        }
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return cp1252::fromUnicode(dlg.textValue());
    }

    // Maps the kind to an icon and, when the caption is empty, to a default caption. Plain text
    // format shows any markup in the text literally. An empty button set means a single OK.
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
        // A result outside the offered buttons (the box closed some other way) is reported as
        // Cancel if Cancel was offered, and as NoButton otherwise.
        const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
        if (buttons.testFlag(clicked))
            return clicked;
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::NoButton;
    }

private:
    // Plain has no caption of its own and falls through to the application's display name.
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

// The service used whenever none is installed. It lives as long as the program, so
// messageService() can always return a reference.
WidgetMessageService g_default;
MessageService *g_current = nullptr;

} // namespace

// Only the pointer is stored, so an installed service must outlive its installation or be replaced
// by nullptr first.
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
    // Aggregate order is kind, text, caption, buttons, which differs from this function's
    // parameter order.
    return messageService().show(MessageRequest{kind, text, caption, buttons});
}

void showMessage(const std::string &text)
{
    messageService().show(MessageRequest{MessageKind::Plain, text, {}, QMessageBox::Ok});
}

// The 255-character limit is applied only when the dialog's line edit is found.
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

// The base service has no file chooser, so the picture prompt is the plain text prompt.
std::optional<std::string> MessageService::askForPicture(const std::string &caption, const std::string &prompt,
                                                         const std::string &value)
{
    return askForText(caption, prompt, value);
}

std::optional<std::string> askForPicture(const std::string &caption, const std::string &prompt, const std::string &value)
{
    return messageService().askForPicture(caption, prompt, value);
}

std::optional<std::string> askForText(const std::string &caption, const std::string &prompt, const std::string &value)
{
    return messageService().askForText(caption, prompt, value);
}

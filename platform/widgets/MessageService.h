#pragma once
// Every message box of the program goes through this service. The default
// shows Qt message boxes; tests install their own to read the exact texts and
// to answer the questions.
#include <QMessageBox>

#include <optional>
#include <string>

enum class MessageKind { Information, Error, Warning, Plain, Confirmation };

struct MessageRequest
{
    MessageKind kind = MessageKind::Plain;
    std::string text;    // Windows-1252
    std::string caption; // empty: the kind's own caption or the application title
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

class MessageService
{
public:
    virtual ~MessageService() = default;
    // The button the user chose; NoButton when the box was closed otherwise
    // and offered no Cancel (with Cancel, closing it is Cancel).
    virtual QMessageBox::StandardButton show(const MessageRequest &request) = 0;
    // The standard input box: a text box of at most 255 characters with OK
    // and Cancel, pre-filled with `value`. The text as typed on OK, nothing
    // on Cancel.
    virtual std::optional<std::string> askForText(const std::string &caption, const std::string &prompt,
                                                  const std::string &value);
    // The input box for a picture's address, with a Browse button beside
    // the text box that picks a picture file of this computer (its file:
    // address goes into the box). A service without a file chooser asks as
    // askForText does.
    virtual std::optional<std::string> askForPicture(const std::string &caption, const std::string &prompt,
                                                     const std::string &value);
};

// Installs a service; nullptr restores the default one. The caller keeps ownership.
void setMessageService(MessageService *service);
MessageService &messageService();

// A box of the given kind with one OK button unless other buttons are named.
QMessageBox::StandardButton showMessageBox(MessageKind kind, const std::string &text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           const std::string &caption = {});
// A plain box (no icon, OK) captioned with the application title.
void showMessage(const std::string &text);
std::optional<std::string> askForText(const std::string &caption, const std::string &prompt, const std::string &value);
std::optional<std::string> askForPicture(const std::string &caption, const std::string &prompt,
                                         const std::string &value);

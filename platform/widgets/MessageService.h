#pragma once
// Every message box of the program goes through this service. The default
// shows Qt message boxes; tests install their own to read the exact texts and
// to answer the questions.
#include <string>

enum class MsgKind { Information, Error, Warning, Plain, Confirmation };

// Button flags and results, with the results' numbers of the platform the
// program was designed for (OK 1, Cancel 2, Yes 6, No 7).
enum MsgButton : unsigned {
    MbOk = 1u << 0,
    MbCancel = 1u << 1,
    MbYes = 1u << 2,
    MbNo = 1u << 3,
    MbAbort = 1u << 4,
    MbRetry = 1u << 5,
    MbIgnore = 1u << 6,
};
using MsgButtons = unsigned;

enum class MsgResult { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest
{
    MsgKind kind = MsgKind::Plain;
    std::string text;     // Windows-1252
    std::string caption;  // empty: the kind's own caption or the application title
    MsgButtons buttons = MbOk;
};

class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual MsgResult show(const MessageRequest &request) = 0;
    // The standard input box: a text box of at most 255 characters with OK
    // and Cancel, pre-filled with value. True on OK, with value as typed.
    virtual bool inputQuery(const std::string &caption, const std::string &prompt, std::string &value);
};

// Installs a service; nullptr restores the default one. The caller keeps ownership.
void setMessageService(MessageService *service);
MessageService &messageService();

// A box of the given kind with one OK button unless other buttons are named.
MsgResult messageDlg(MsgKind kind, const std::string &text, MsgButtons buttons = MbOk,
                     const std::string &caption = {});
// A plain box (no icon, OK) captioned with the application title.
void showMessage(const std::string &text);
bool inputQuery(const std::string &caption, const std::string &prompt, std::string &value);

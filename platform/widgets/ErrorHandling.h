#pragma once
// Process-wide handling of exceptions that escape a command. No exception may
// unwind through Qt's event loop: every action slot runs through guarded(),
// and PeloraApplication::notify is the backstop.
//
// An escaped exception first goes to the application hook (the data module
// installs one that shows blog errors in their boxes). An ordinary failure
// (see isOrdinaryFailure) is shown in an error box that names what failed and
// why. Only what is left, a fault of the program itself, goes to the crash
// reporter, which offers to mail a bug report.
#include "platform/system/OrdinaryError.h"

#include <QApplication>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>


// True for OrdinaryError, for database errors that come from the database's
// surroundings (busy, locked, read-only, full disk, no access, damaged file)
// and for the standard library's file system and stream failures.
bool isOrdinaryFailure(std::exception_ptr e);

// True for an ordinary failure that is the user's own Cancel.
bool isUserCancel(std::exception_ptr e);

// A readable name of the exception's type ("std::logic_error").
std::string exceptionTypeName(std::exception_ptr e);

// Returns true when it handled the exception.
using ExceptionHook = std::function<bool(std::exception_ptr)>;
void setExceptionHook(ExceptionHook hook);

// The crash reporter gets the exception's message and a description of its
// type. Tests replace it; the default shows the crash report dialog.
using CrashReporter = std::function<void(const std::string &message, const std::string &type)>;
void setCrashReporter(CrashReporter reporter);

inline constexpr const char *kBugReportSubject = "Pelora Bug Report";
inline constexpr const char *kBugReportAddress = "bugs@pelora.invalid";

// Hands an exception to the hook, then to the crash reporter. Never throws.
void handleException(std::exception_ptr e) noexcept;

// Runs f; an exception that escapes it goes to handleException.
template <typename F>
void guarded(F &&f) noexcept
{
    try {
        f();
    } catch (...) {
        handleException(std::current_exception());
    }
}

// The message text of an exception (Windows-1252), whatever its type.
std::string exceptionMessage(std::exception_ptr e);

class PeloraApplication : public QApplication
{
public:
    PeloraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

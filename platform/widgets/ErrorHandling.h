#pragma once
// Process-wide handling of exceptions that escape a command. No exception may
// unwind through Qt's event loop: every action slot runs through guarded(),
// and PeloraApplication::notify is the backstop.
//
// An escaped exception first goes to the application hook (the data module
// installs one that shows blog errors in their boxes). An ordinary failure
// (see isOrdinaryFailure in platform/errors/Failures.h) is shown in an error
// box that names what failed and why. Only what is left, a fault of the
// program itself, goes to the crash reporter, which offers to mail a bug
// report.
#include "platform/errors/Failures.h"

#include <QApplication>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

// The crash reporter gets the exception's message and a description of its
// type. Tests replace it; the default shows the crash report dialog.
using CrashReporter = std::function<void(const std::string &message, const std::string &type)>;
void setCrashReporter(CrashReporter reporter);

inline constexpr const char *kBugReportSubject = "Pelora Bug Report";
inline constexpr const char *kBugReportAddress = "bugs@pelora.invalid";

// Hands an exception to the hook, then to the crash reporter. Never throws.
void handleException(std::exception_ptr e) noexcept;

// Runs f; an exception that escapes it goes to handleException.
template<typename F>
void guarded(F &&f) noexcept
{
    try {
        f();
    } catch (...) {
        handleException(std::current_exception());
    }
}

class PeloraApplication : public QApplication
{
public:
    PeloraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

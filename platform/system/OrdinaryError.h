#pragma once
#include <stdexcept>

// A failure a user meets in ordinary use, not a fault of the program: a file
// that cannot be read or written, a server that cannot be reached or answers
// with an error, a call that was cancelled, a lock that is held, a value typed
// out of range. What escapes a command is shown in an error box with this
// message (Windows-1252), which names what failed and why; it never reaches
// the crash reporter.
class OrdinaryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    // The user ended the operation (Cancel): that is told in an information
    // box, not reported as an error.
    virtual bool cancelledByUser() const { return false; }
};

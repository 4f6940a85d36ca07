#pragma once
// What kind of failure an exception is, for the code that decides how to
// tell the user of it. This is the part of the handling of escaped exceptions
// that needs no widgets (platform/widgets/ErrorHandling.h shows them).
#include "platform/system/OrdinaryError.h"

#include <exception>
#include <functional>
#include <string>

// True for OrdinaryError, for database errors that come from the database's
// surroundings (busy, locked, read-only, full disk, no access, damaged file)
// and for the standard library's file system and stream failures.
bool isOrdinaryFailure(std::exception_ptr e);

// True for an ordinary failure that is the user's own Cancel.
bool isUserCancel(std::exception_ptr e);

// A readable name of the exception's type ("std::logic_error").
std::string exceptionTypeName(std::exception_ptr e);

// The message text of an exception (Windows-1252), whatever its type.
std::string exceptionMessage(std::exception_ptr e);

// The application's first say on an exception that escaped a command (the
// data module installs one that shows blog errors in their boxes). Returns
// true when it handled the exception.
using ExceptionHook = std::function<bool(std::exception_ptr)>;
void setExceptionHook(ExceptionHook hook);
ExceptionHook exceptionHook();

/*
 * Classifies an exception held in a std::exception_ptr by rethrowing it and catching it by type,
 * to answer its readable type name, its message, and whether it is an ordinary failure or the
 * user's cancel. It also keeps one process-wide exception hook behind a mutex, so one thread can
 * set it while another reads it.
 */
#include "platform/errors/Failures.h"

#include "platform/database/SqliteDatabase.h"

#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <ios>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <typeinfo>

namespace {

std::string demangled(const char *name)
{
    int status = 0;
    // __cxa_demangle returns a buffer allocated with malloc, so a unique_ptr frees it with
    // std::free; a status other than 0 or a null buffer falls back to the raw name.
    std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

} // namespace

std::string exceptionTypeName(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return demangled(typeid(x).name());
    } catch (...) {
        // For an exception not derived from std::exception, the runtime still knows its type while
        // inside this catch block.
        const std::type_info *t = abi::__cxa_current_exception_type();
        return t ? demangled(t->name()) : std::string("unknown exception");
    }
}

bool isOrdinaryFailure(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const OrdinaryError &) {
        return true;
    } catch (const SqliteError &x) {
        // Masking with 0xFF turns an extended result code into its primary code, so every
        // SQLITE_IOERR_ variant counts as SQLITE_IOERR.
        switch (x.code() & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_AUTH:
            return true;
        default:
            return false;
        }
    } catch (const std::filesystem::filesystem_error &) {
        return true;
    } catch (const std::ios_base::failure &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isUserCancel(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const OrdinaryError &x) {
        return x.cancelledByUser();
    } catch (...) {
        return false;
    }
}

std::string exceptionMessage(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return x.what();
    } catch (...) {
        return "Unknown exception";
    }
}

namespace {
// Set by the data module, which may be made on a worker thread while the
// GUI thread already handles failures.
std::mutex g_hookMutex;
ExceptionHook g_hook;
} // namespace

void setExceptionHook(ExceptionHook hook)
{
    const std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

ExceptionHook exceptionHook()
{
    const std::lock_guard<std::mutex> lock(g_hookMutex);
    // A copy is returned under the lock, so the caller runs the hook without holding the mutex.
    return g_hook;
}

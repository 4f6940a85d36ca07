/*
 * Opens a library with dlopen and looks up its functions, building the user's message when either
 * step fails.
 */
#include "platform/system/SharedLibrary.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const char *soname, const char *what)
    : m_soname(soname)
    , m_what(what)
{
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *why = dlerror();
        m_error = m_what + " " + m_soname + " could not be loaded" + (why ? std::string(": ") + why : "") + ".";
    }
}

void *SharedLibrary::symbol(const char *name)
{
    if (!m_handle)
        return nullptr;
    void *f = dlsym(m_handle, name);
    // Only the first failure is kept, so a failed open is never overwritten by a missing function.
    if (!f && m_error.empty())
        m_error = m_what + " " + m_soname + " has no function " + name + ".";
    return f;
}

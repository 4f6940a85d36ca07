#pragma once
// A system library opened when first needed rather than linked: its pages,
// and those of the libraries it pulls in, are mapped only by a process that
// uses it. Opened once and never closed.
#include <string>

class SharedLibrary
{
public:
    // `what` names the library in errors ("The network library").
    SharedLibrary(const char *soname, const char *what);

    // True when the library opened and every resolve() found its function.
    bool ok() const { return m_error.empty(); }
    // Why not, in a sentence for the user.
    const std::string &error() const { return m_error; }

    // Sets `slot` to the function `name`; a missing one is recorded as the
    // error (the first is kept).
    template<typename F>
    void resolve(F &slot, const char *name)
    {
        slot = reinterpret_cast<F>(symbol(name));
    }

private:
    void *symbol(const char *name);

    void *m_handle = nullptr;
    std::string m_soname;
    std::string m_what;
    std::string m_error;
};

/*
 * Opens libcurl on first use and keeps one table of its functions for the whole process. load()
 * builds the table and loaded() keeps it in a function-local static. library() hands out the table
 * only when every lookup and curl_global_init succeeded, and loadError() gives the reason when
 * they did not. lib() returns the table with no check. Because the static is built once, a failure
 * lasts for the life of the process.
 */
#include "platform/network/CurlLibrary.h"

#include "platform/system/SharedLibrary.h"

namespace curl {
namespace {

struct Loaded
{
    Library table{};
    std::string error;
};

Loaded load()
{
    Loaded l;
    // Version 4 of libcurl's interface, the one curl.h describes; curl keeps
    // global state until the process ends, so the library is never closed.
    SharedLibrary so("libcurl.so.4", "The network library");
    Library &t = l.table;
    so.resolve(t.global_init, "curl_global_init");
    so.resolve(t.easy_init, "curl_easy_init");
    so.resolve(t.easy_cleanup, "curl_easy_cleanup");
    so.resolve(t.easy_setopt, "curl_easy_setopt");
    so.resolve(t.easy_getinfo, "curl_easy_getinfo");
    so.resolve(t.easy_strerror, "curl_easy_strerror");
    so.resolve(t.slist_append, "curl_slist_append");
    so.resolve(t.slist_free_all, "curl_slist_free_all");
    so.resolve(t.multi_init, "curl_multi_init");
    so.resolve(t.multi_cleanup, "curl_multi_cleanup");
    so.resolve(t.multi_add_handle, "curl_multi_add_handle");
    so.resolve(t.multi_remove_handle, "curl_multi_remove_handle");
    so.resolve(t.multi_perform, "curl_multi_perform");
    so.resolve(t.multi_poll, "curl_multi_poll");
    so.resolve(t.multi_wakeup, "curl_multi_wakeup");
    so.resolve(t.multi_info_read, "curl_multi_info_read");
    // global_init is attempted only when every function resolved.
    if (!so.ok()) {
        l.error = so.error();
        return l;
    }
    const CURLcode rc = t.global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK)
        l.error = std::string("The network library could not be initialised: ") + t.easy_strerror(rc) + ".";
    return l;
}

const Loaded &loaded()
{
    static const Loaded l = load();
    return l;
}

} // namespace

const Library *library()
{
    return loaded().error.empty() ? &loaded().table : nullptr;
}

std::string loadError()
{
    return loaded().error;
}

const Library &lib()
{
    // Returned even after a failed load, so it is for callers already holding a handle.
    return loaded().table;
}

} // namespace curl

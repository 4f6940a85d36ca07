#pragma once
// The libcurl handles every network client of ours holds: an easy handle and
// a string list, each freed by its owner, never copied.
#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace curl {

struct EasyDeleter
{
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using StringList = std::unique_ptr<curl_slist, SlistDeleter>;

// libcurl's global set-up, once per process, before the first handle.
inline void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace curl

#pragma once
// The libcurl handles every network client of ours holds: an easy handle and
// a string list, each freed by its owner, never copied.
#include "platform/network/CurlLibrary.h"

#include <memory>

namespace curl {

struct EasyDeleter
{
    void operator()(CURL *h) const { lib().easy_cleanup(h); }
};
struct SlistDeleter
{
    void operator()(curl_slist *l) const { lib().slist_free_all(l); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using StringList = std::unique_ptr<curl_slist, SlistDeleter>;

} // namespace curl

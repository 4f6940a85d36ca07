#pragma once
// libcurl, opened on the first network call rather than at start-up.
//
// The drop window runs all day and rarely talks to the network; linking
// libcurl would map it, with its TLS, LDAP, SSH and Kerberos libraries, into
// every start. Instead the library is opened once, when the first handle is
// needed, and its functions are reached through this table. The types come
// from curl.h, so a call through the table is checked as a direct call is.
#include <curl/curl.h>

#include <string>

namespace curl {

struct Library
{
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
};

// The library, opened and globally initialised on the first call (from any
// thread); null when it cannot be opened or lacks a function, and then
// loadError() says why. Later calls answer the same.
const Library *library();
std::string loadError();

// The table of a library known to be open: for code that runs only on
// handles made through library().
const Library &lib();

} // namespace curl

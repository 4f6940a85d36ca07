#pragma once
// One libcurl transfer that another thread can end at once.
//
// The easy handle is driven through a multi handle of its own, so that the
// wait for the network can be woken: cancel() makes perform() return within
// moments, whatever the server does, instead of at curl's next progress call.
#include "platform/CurlEasy.h"

#include <atomic>

namespace curl {

class Transfer
{
public:
    // The easy handle stays the caller's and must outlive the transfer; its
    // options are set before perform().
    explicit Transfer(CURL *easy);
    ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // False when the multi handle could not be made; perform() then fails.
    bool valid() const { return m_multi != nullptr; }

    // Runs the transfer to its end and answers its result code;
    // CURLE_ABORTED_BY_CALLBACK once cancel() was called. Never throws.
    CURLcode perform() noexcept;

    // May be called from any thread while perform() runs or before it.
    void cancel() noexcept;
    bool cancelled() const noexcept { return m_cancelled.load(); }

    // For CURLOPT_XFERINFOFUNCTION with this object as its data: ends the
    // transfer once it is cancelled.
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept;

private:
    CURL *m_easy;
    CURLM *m_multi = nullptr;
    bool m_added = false;
    std::atomic<bool> m_cancelled{false};
};

} // namespace curl

#pragma once
// One libcurl transfer that another thread can end at once.
//
// The easy handle is driven through a multi handle of its own, so that the
// wait for the network can be woken: cancel() makes perform() return within
// moments, whatever the server does, instead of at curl's next progress call.
//
// Some waits happen inside curl where no wake-up reaches: an SMTP session
// waits for the reply to its message, and for the reply to QUIT when the
// connection is closed, up to the server response time-out, ignoring the
// overall deadline. So the transfer keeps the sockets it opened, and a
// cancelled or failed transfer shuts them down: every such wait ends at once,
// and nothing is said politely to a server that stopped answering. Nor does
// the end of a transfer wait for a name lookup still running in curl's
// resolver thread.
#include "platform/network/CurlEasy.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace curl {

class Transfer
{
public:
    // The easy handle stays the caller's and must outlive the transfer; its
    // options are set before perform(). The constructor sets the ones the
    // transfer needs (progress and socket callbacks).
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

private:
    CURLcode run() noexcept;
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept;
    static curl_socket_t onOpenSocket(void *self, curlsocktype purpose, curl_sockaddr *address) noexcept;
    static int onCloseSocket(void *self, curl_socket_t socket) noexcept;
    void shutDownSockets() noexcept;

    CURL *m_easy;
    CURLM *m_multi = nullptr;
    bool m_added = false;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_socketsLock;
    std::vector<curl_socket_t> m_sockets;
};

} // namespace curl

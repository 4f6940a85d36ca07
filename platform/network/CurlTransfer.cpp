#include "platform/network/CurlTransfer.h"

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace curl {

Transfer::Transfer(CURL *easy)
    : m_easy(easy)
{
    m_multi = lib().multi_init();
    bool ok = m_multi != nullptr;
    ok = ok && lib().easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && lib().easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress) == CURLE_OK;
    ok = ok && lib().easy_setopt(m_easy, CURLOPT_XFERINFODATA, this) == CURLE_OK;
    ok = ok && lib().easy_setopt(m_easy, CURLOPT_OPENSOCKETFUNCTION, &Transfer::onOpenSocket) == CURLE_OK;
    ok = ok && lib().easy_setopt(m_easy, CURLOPT_OPENSOCKETDATA, this) == CURLE_OK;
    ok = ok && lib().easy_setopt(m_easy, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::onCloseSocket) == CURLE_OK;
    ok = ok && lib().easy_setopt(m_easy, CURLOPT_CLOSESOCKETDATA, this) == CURLE_OK;
    // A name lookup runs in a thread of curl's own, in getaddrinfo, which
    // nothing can interrupt. Ended by Cancel or by the connect limit, the
    // transfer leaves that thread behind (it frees its own data when the
    // lookup returns) instead of waiting for it: a dead name server would
    // otherwise hold the call, and the window, for as long as it likes.
    ok = ok && lib().easy_setopt(m_easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
    if (!ok && m_multi) {
        lib().multi_cleanup(m_multi);
        m_multi = nullptr;
    }
}

Transfer::~Transfer()
{
    // A transfer that did not end well leaves no connection to be closed
    // with a goodbye that a stalled server would never answer.
    if (m_cancelled.load())
        shutDownSockets();
    if (m_multi) {
        if (m_added)
            lib().multi_remove_handle(m_multi, m_easy);
        lib().multi_cleanup(m_multi);
    }
}

CURLcode Transfer::perform() noexcept
{
    const CURLcode rc = run();
    if (rc != CURLE_OK)
        shutDownSockets();
    return rc;
}

CURLcode Transfer::run() noexcept
{
    if (!m_multi)
        return CURLE_OUT_OF_MEMORY;
    // Added only now: the easy handle's options are all set.
    if (!m_added) {
        if (lib().multi_add_handle(m_multi, m_easy) != CURLM_OK)
            return CURLE_OUT_OF_MEMORY;
        m_added = true;
    }
    for (;;) {
        if (m_cancelled.load())
            return CURLE_ABORTED_BY_CALLBACK;
        int running = 0;
        if (lib().multi_perform(m_multi, &running) != CURLM_OK)
            return CURLE_RECV_ERROR;
        int queued = 0;
        while (CURLMsg *msg = lib().multi_info_read(m_multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy)
                return m_cancelled.load() ? CURLE_ABORTED_BY_CALLBACK : msg->data.result;
        }
        if (running == 0)
            return CURLE_GOT_NOTHING; // ended without telling how: never taken for success
        // Curl's own time-outs are kept by curl_multi_perform; the poll only
        // waits for the sockets, for curl's next timer or for cancel().
        if (lib().multi_poll(m_multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            return CURLE_RECV_ERROR;
    }
}

void Transfer::cancel() noexcept
{
    m_cancelled.store(true);
    if (m_multi)
        lib().multi_wakeup(m_multi);
    // Ends the waits inside curl that no wake-up reaches.
    shutDownSockets();
}

void Transfer::shutDownSockets() noexcept
{
    const std::lock_guard lock(m_socketsLock);
    for (const curl_socket_t s : m_sockets)
        ::shutdown(s, SHUT_RDWR);
}

curl_socket_t Transfer::onOpenSocket(void *self, curlsocktype, curl_sockaddr *address) noexcept
{
    auto *t = static_cast<Transfer *>(self);
    const curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (s == CURL_SOCKET_BAD)
        return CURL_SOCKET_BAD;
    try {
        const std::lock_guard lock(t->m_socketsLock);
        t->m_sockets.push_back(s);
    } catch (...) {
        ::close(s);
        return CURL_SOCKET_BAD;
    }
    return s;
}

int Transfer::onCloseSocket(void *self, curl_socket_t socket) noexcept
{
    auto *t = static_cast<Transfer *>(self);
    // Closed under the lock, so that a shutdown never meets a number that
    // was already given to another file.
    const std::lock_guard lock(t->m_socketsLock);
    t->m_sockets.erase(std::remove(t->m_sockets.begin(), t->m_sockets.end(), socket), t->m_sockets.end());
    return ::close(socket);
}

int Transfer::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    return static_cast<Transfer *>(self)->m_cancelled.load() ? 1 : 0;
}

} // namespace curl

#include "platform/CurlTransfer.h"

namespace curl {

Transfer::Transfer(CURL *easy) : m_easy(easy)
{
    globalInit();
    m_multi = curl_multi_init();
}

Transfer::~Transfer()
{
    if (m_multi) {
        if (m_added)
            curl_multi_remove_handle(m_multi, m_easy);
        curl_multi_cleanup(m_multi);
    }
}

CURLcode Transfer::perform() noexcept
{
    if (!m_multi)
        return CURLE_OUT_OF_MEMORY;
    // Added only now: the easy handle's options are all set.
    if (!m_added) {
        if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
            return CURLE_OUT_OF_MEMORY;
        m_added = true;
    }
    for (;;) {
        if (m_cancelled.load())
            return CURLE_ABORTED_BY_CALLBACK;
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK)
            return CURLE_RECV_ERROR;
        int queued = 0;
        while (CURLMsg *msg = curl_multi_info_read(m_multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy)
                return m_cancelled.load() ? CURLE_ABORTED_BY_CALLBACK : msg->data.result;
        }
        if (running == 0)
            return CURLE_GOT_NOTHING; // ended without telling how: never taken for success
        // Curl's own time-outs are kept by curl_multi_perform; the poll only
        // waits for the sockets, for curl's next timer or for cancel().
        if (curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            return CURLE_RECV_ERROR;
    }
}

void Transfer::cancel() noexcept
{
    m_cancelled.store(true);
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

int Transfer::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    return static_cast<Transfer *>(self)->m_cancelled.load() ? 1 : 0;
}

} // namespace curl

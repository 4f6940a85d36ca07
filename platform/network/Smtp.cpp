/*
 * Sends one message through libcurl's SMTP support. send checks the host, port and addresses, then
 * loads the library and creates an easy handle for this message alone. It builds the URL and the
 * envelope lists, sets the time-outs, and feeds the message through the onRead callback over an
 * Upload cursor. The transfer runs inside callprogress::run, which is given a cancel hook. A
 * cancel or failure becomes an SmtpError that carries the server's last reply code, with cancelled
 * set only for the user's Cancel.
 */
#include "platform/network/Smtp.h"

#include "platform/widgets/CallProgress.h"
#include "platform/network/CurlEasy.h"
#include "platform/network/CurlTransfer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace smtp {

namespace {

using CurlHandle = curl::EasyHandle;
using StringList = curl::StringList;
using curl::lib;

// Any failing option throws, so a transfer never starts with part of its settings missing.
template<typename T>
void set(CURL *h, CURLoption option, T value)
{
    const CURLcode rc = lib().easy_setopt(h, option, value);
    if (rc != CURLE_OK)
        throw SmtpError(std::string("SMTP client setup failed: ") + lib().easy_strerror(rc));
}

// A read cursor over request.message; it lives on send's stack, and send blocks until the transfer
// ends.
struct Upload
{
    const std::string *data;
    size_t offset = 0;
};

// Copies whatever fits in curl's buffer from the current offset. Returning 0 ends the upload.
// Example: a 100000-byte message with a 65536-byte buffer is read as 65536, then 34464, then 0.
size_t onRead(char *buffer, size_t size, size_t count, void *user) noexcept
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, u->data->size() - u->offset);
    std::memcpy(buffer, u->data->data() + u->offset, n);
    u->offset += n;
    return n;
}

// A host name or address that cannot change the meaning of the URL it goes
// into: nothing that would start a user, port, path, query or fragment.
bool isSafeHost(const std::string &host)
{
    // Colons are allowed, so that an IPv6 literal can be put in brackets below.
    if (host.empty())
        return false;
    return std::none_of(host.begin(), host.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 32 || b == 127 || std::strchr("/\\?#@%[]", c) != nullptr;
    });
}

// Only letters, digits, '.' and '-', so the name can sit in the URL's path unchanged.
bool isSafeHeloName(const std::string &name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
}

} // namespace

// The division comes first, so a message under 64 KiB gets exactly 180000 ms. Example: 1000000
// bytes / 65536 = 15, giving 15000 + 180000 = 195000 ms.
long deadlineFor(size_t messageBytes)
{
    return kSessionDeadlineMs + static_cast<long>(messageBytes / kSlowUploadBytesPerSecond * 1000);
}

// Bytes of 128 and up pass, so UTF-8 addresses are accepted.
bool isSafeAddress(const std::string &address)
{
    if (address.empty())
        return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 32 || b == 127 || c == '<' || c == '>';
    });
}

void send(const Request &request)
{
    // Every check happens before the library is loaded or a handle is created, so a bad request
    // costs no network activity.
    if (!isSafeHost(request.host))
        throw SmtpError("Invalid SMTP server name \"" + request.host + "\"");
    if (request.port <= 0 || request.port > 65535)
        throw SmtpError("Invalid SMTP port " + std::to_string(request.port));
    if (!isSafeAddress(request.mailFrom))
        throw SmtpError("Invalid sender address \"" + request.mailFrom + "\"");
    if (request.recipients.empty())
        throw SmtpError("No recipients");
    for (const std::string &r : request.recipients)
        if (!isSafeAddress(r))
            throw SmtpError("Invalid recipient address \"" + r + "\"");

    if (!curl::library())
        throw SmtpError(curl::loadError());
    CurlHandle handle(lib().easy_init());
    if (!handle)
        throw SmtpError("SMTP client setup failed");
    CURL *h = handle.get();
    // curl writes its detailed message here; the failure text below prefers it to the generic code
    // text.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // An address literal with colons needs its brackets in a URL.
    const std::string host = request.host.find(':') != std::string::npos ? "[" + request.host + "]" : request.host;
    // The URL's path is the name curl gives in EHLO; without one it would
    // send whatever it derives, so it is always named.
    const std::string helo = isSafeHeloName(request.heloName) ? request.heloName : "localhost";
    const std::string url = "smtp://" + host + ":" + std::to_string(request.port) + "/" + helo;

    set(h, CURLOPT_ERRORBUFFER, errorBuffer);
    set(h, CURLOPT_NOSIGNAL, 1L);
    set(h, CURLOPT_URL, url.c_str());
    set(h, CURLOPT_PROTOCOLS_STR, "smtp");
    set(h, CURLOPT_PROXY, "");
    set(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    set(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, request.responseTimeoutSeconds);
    set(h, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytes);
    set(h, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);

    const std::string from = "<" + request.mailFrom + ">";
    set(h, CURLOPT_MAIL_FROM, from.c_str());
    // slist_append returns the head of the extended list, which is the same list the holder
    // already owns. Releasing before reset keeps reset from freeing the list that l still heads.
    // On failure the old list stays owned and is freed.
    StringList recipients;
    for (const std::string &r : request.recipients) {
        curl_slist *l = lib().slist_append(recipients.get(), ("<" + r + ">").c_str());
        if (!l)
            throw SmtpError("SMTP client setup failed: out of memory");
        (void) recipients.release();
        recipients.reset(l);
    }
    set(h, CURLOPT_MAIL_RCPT, recipients.get());

    Upload upload{&request.message};
    set(h, CURLOPT_UPLOAD, 1L);
    set(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.message.size()));
    set(h, CURLOPT_READFUNCTION, &onRead);
    set(h, CURLOPT_READDATA, &upload);

    // A deadline of 0 or below means one computed from the message size.
    const long deadlineMs = request.deadlineMs > 0 ? request.deadlineMs : deadlineFor(request.message.size());
    set(h, CURLOPT_TIMEOUT_MS, deadlineMs);
    curl::Transfer run(h);
    if (!run.valid())
        throw SmtpError("SMTP client setup failed");

    CURLcode rc = CURLE_OK;
    callprogress::run(
        request.operation.empty() ? "Sending the message through " + request.host + "..." : request.operation,
        [&] { rc = run.perform(); }, [&] { run.cancel(); });
    // Cancel is checked before the result code, so a cancelled transfer is always reported as
    // cancelled, with reply code 0.
    if (run.cancelled())
        throw SmtpError("Sending the message through " + request.host + " was cancelled.", 0, true);
    if (rc != CURLE_OK) {
        long reply = 0;
        lib().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
        curl_off_t elapsedUs = 0;
        lib().easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &elapsedUs);
        // A time-out counts as the overall deadline only when the elapsed time is within 50 ms of
        // it; connect, response and low-speed time-outs get the general message. Example: with a
        // deadline of 180000 ms, an elapsed 179960 ms is at least 179950, so the deadline text is
        // used.
        if (rc == CURLE_OPERATION_TIMEDOUT && elapsedUs / 1000 >= deadlineMs - 50)
            throw SmtpError("The SMTP server " + request.host + " did not take the message within "
                                + callprogress::durationText(deadlineMs) + " (timed out).",
                            reply);
        throw SmtpError("Sending the message through " + request.host
                            + " failed: " + (errorBuffer[0] ? errorBuffer : lib().easy_strerror(rc)),
                        reply);
    }
}

} // namespace smtp

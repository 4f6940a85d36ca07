#include "platform/network/Http.h"

#include "platform/widgets/CallProgress.h"
#include "platform/network/CurlEasy.h"
#include "platform/network/CurlTransfer.h"
#include "platform/text/StringUtils.h"

#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <memory>

namespace http {

namespace {

using CurlHandle = curl::EasyHandle;
using HeaderList = curl::StringList;
using curl::lib;

// What the callbacks share with perform(). No exception crosses libcurl's C
// code: a callback that fails records why and makes curl abort.
struct Transfer
{
    Response response;
    bool headersComplete = false;
    size_t maxAnswerBytes = kMaxAnswerBytes;
    size_t received = 0; // the body's bytes so far
    const BodySink *sink = nullptr;
    bool tooLarge = false;
    const BodySource *source = nullptr;
    uint64_t sent = 0;
    std::exception_ptr error;
};

size_t onBody(char *data, size_t size, size_t count, void *user) noexcept
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    if (n > t->maxAnswerBytes - std::min(t->maxAnswerBytes, t->received)) {
        t->tooLarge = true;
        return 0;
    }
    try {
        if (t->sink)
            (*t->sink)(t->response, std::string_view(data, n));
        else
            t->response.body.append(data, n);
        t->received += n;
    } catch (...) {
        t->error = std::current_exception();
        return 0;
    }
    return n;
}

void takeHeader(Transfer *t, const char *data, size_t n)
{
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response begins (after a 100 Continue or a redirect): only the
        // last one counts.
        t->response.statusLine = line;
        t->headersComplete = false;
        t->response.headers.clear();
        t->response.body.clear();
        t->received = 0;
        const size_t sp = line.find(' ');
        t->response.statusCode = sp == std::string::npos
                                     ? 0
                                     : strings::toInt32(std::string(std::string_view(line).substr(sp + 1, 3)))
                                           .value_or(0);
    } else if (line.empty()) {
        t->headersComplete = true;
    } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
        t->response.headers.emplace_back(line.substr(0, colon), strings::trimmed(line.substr(colon + 1)));
        // A body of known length is held once, not grown by doubling (a
        // 35 MB answer would pass through a 64 MB buffer and its copy).
        // Reserving commits no memory, so a length that lies costs nothing.
        if (strings::equalsIgnoringCase(t->response.headers.back().first, "Content-Length")) {
            const std::string &value = t->response.headers.back().second;
            unsigned long long declared = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), declared);
            if (error == std::errc() && end == value.data() + value.size() && declared <= t->maxAnswerBytes && !t->sink)
                t->response.body.reserve(static_cast<size_t>(declared));
        }
    }
}

size_t onHeader(char *data, size_t size, size_t count, void *user) noexcept
{
    auto *t = static_cast<Transfer *>(user);
    try {
        takeHeader(t, data, size * count);
    } catch (...) {
        t->error = std::current_exception();
        return 0;
    }
    return size * count;
}

size_t onRead(char *buffer, size_t size, size_t count, void *user) noexcept
{
    auto *t = static_cast<Transfer *>(user);
    try {
        const uint64_t left = t->source->size - t->sent;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size * count, left));
        if (want == 0)
            return 0;
        const size_t n = t->source->read(buffer, want);
        if (n == 0 || n > want)
            throw HttpError("The data to send ended " + std::to_string(left) + " bytes early.");
        t->sent += n;
        return n;
    } catch (...) {
        t->error = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

// "host" or "host:port" of a URL, for messages.
std::string whereOf(const std::string &url)
{
    const QUrl u(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
    if (u.host().isEmpty())
        return url;
    QString where = u.host();
    if (u.port() != -1)
        where += QLatin1Char(':') + QString::number(u.port());
    return where.toStdString();
}

std::string megabytes(size_t bytes)
{
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

bool hasHeader(const Headers &headers, std::string_view name)
{
    for (const auto &h : headers)
        if (strings::equalsIgnoringCase(h.first, name))
            return true;
    return false;
}

// Whether the request went out whole: its headers and all `bodyBytes` of
// its body. libcurl counts what it handed to the socket, for a body it
// read through the read callback and for one it sent in a piece with the
// headers (CURLOPT_POSTFIELDS) alike, so one count serves both. Bytes
// handed to the socket may still be lost on the way, but from here on the
// server may have them all: that is what a caller must not assume away.
bool requestSentWhole(CURL *h, uint64_t bodyBytes)
{
    long headerBytes = 0;
    curl_off_t uploaded = 0;
    if (lib().easy_getinfo(h, CURLINFO_REQUEST_SIZE, &headerBytes) != CURLE_OK
        || lib().easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded) != CURLE_OK)
        return false;
    return headerBytes > 0 && uploaded >= 0 && static_cast<uint64_t>(uploaded) >= bodyBytes;
}

template<typename T>
void set(CURL *h, CURLoption option, T value)
{
    const CURLcode rc = lib().easy_setopt(h, option, value);
    if (rc != CURLE_OK)
        throw HttpError(std::string("HTTP client setup failed: ") + lib().easy_strerror(rc));
}

} // namespace

std::string Response::header(const std::string &name) const
{
    for (const auto &h : headers)
        if (strings::equalsIgnoringCase(h.first, name))
            return h.second;
    return {};
}

long deadlineFor(uint64_t bodyBytes)
{
    const uint64_t extra = bodyBytes / kSlowUploadBytesPerSecond * 1000;
    constexpr uint64_t most = 24ull * 3600 * 1000;
    return static_cast<long>(std::min<uint64_t>(kCallDeadlineMs + extra, most));
}

namespace {

// Whether a refusal names a scheme other than Basic (Digest, NTLM, ...):
// a site that takes only those is asked again in one of them.
bool offersOtherThanBasic(const Response &response)
{
    if (response.statusCode != 401)
        return false;
    for (const auto &[name, value] : response.headers) {
        if (!strings::equalsIgnoringCase(name, "WWW-Authenticate"))
            continue;
        const std::string scheme = strings::trimmed(value.substr(0, value.find(' ')));
        if (!scheme.empty() && !strings::equalsIgnoringCase(scheme, "Basic"))
            return true;
    }
    return false;
}

Response performOnce(const Request &request, unsigned long siteAuth, const BodySink *sink);

} // namespace

Response perform(const Request &request)
{
    // Basic goes out with the first request (see performOnce). A site that
    // refuses it and names another scheme gets a second round in which
    // libcurl answers the site's challenge in the best scheme both know.
    // The refusal came before the site did anything, so the second round
    // repeats nothing; a streamed body cannot be read twice and stays with
    // the refusal.
    if (request.siteUser.empty() || request.bodySource.read)
        return performOnce(request, CURLAUTH_BASIC, request.bodySink ? &request.bodySink : nullptr);
    if (!request.bodySink) {
        Response response = performOnce(request, CURLAUTH_BASIC, nullptr);
        if (offersOtherThanBasic(response))
            return performOnce(request, CURLAUTH_ANY & ~CURLAUTH_BASIC, nullptr);
        return response;
    }
    bool refused = false;
    const BodySink firstRound = [&request, &refused](const Response &head, std::string_view bytes) {
        // The refusal's page is no answer of the call: it goes nowhere.
        if (refused || (refused = offersOtherThanBasic(head)))
            return;
        request.bodySink(head, bytes);
    };
    Response response = performOnce(request, CURLAUTH_BASIC, &firstRound);
    // A refusal without a page of its own never reached the sink.
    if (!refused && !offersOtherThanBasic(response))
        return response;
    return performOnce(request, CURLAUTH_ANY & ~CURLAUTH_BASIC, &request.bodySink);
}

namespace {

Response performOnce(const Request &request, unsigned long siteAuth, const BodySink *sink)
{
    if (!curl::library())
        throw HttpError(curl::loadError());
    CurlHandle handle(lib().easy_init());
    if (!handle)
        throw HttpError("HTTP client setup failed");
    CURL *h = handle.get();
    Transfer transfer;
    transfer.maxAnswerBytes = request.maxAnswerBytes;
    transfer.sink = sink;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const bool streamed = static_cast<bool>(request.bodySource.read);
    const uint64_t bodyBytes = streamed ? request.bodySource.size : request.body.size();
    const long deadlineMs = request.deadlineMs > 0 ? request.deadlineMs : deadlineFor(bodyBytes);

    set(h, CURLOPT_ERRORBUFFER, errorBuffer);
    set(h, CURLOPT_NOSIGNAL, 1L);
    set(h, CURLOPT_URL, request.url.c_str());
    set(h, CURLOPT_PROTOCOLS_STR, "http,https");
    set(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(h, CURLOPT_HTTP_VERSION,
        request.version == Request::Version::Http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    set(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    set(h, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    if (request.keepCookies || request.cookies)
        set(h, CURLOPT_COOKIEFILE, "");
    if (request.cookies)
        for (const std::string &line : request.cookies->lines)
            set(h, CURLOPT_COOKIELIST, line.c_str());
    set(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    set(h, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytes);
    set(h, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);
    set(h, CURLOPT_TIMEOUT_MS, deadlineMs);
    set(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxAnswerBytes));
    // Asks for these two by name, so the header is the same whatever codings
    // this libcurl was built with; libcurl then decodes every coding it
    // knows, asked for or not, and the body callbacks get decoded bytes.
    set(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (!request.siteUser.empty()) {
        // Basic goes out with the first request: every request carries the
        // credentials, none is sent twice, and a streamed upload never has
        // to be rewound for a second round. libcurl keeps them to the
        // request's own host (CURLOPT_UNRESTRICTED_AUTH stays off).
        set(h, CURLOPT_HTTPAUTH, siteAuth);
        set(h, CURLOPT_USERNAME, request.siteUser.c_str());
        set(h, CURLOPT_PASSWORD, request.sitePassword.c_str());
    }
    set(h, CURLOPT_WRITEFUNCTION, &onBody);
    set(h, CURLOPT_WRITEDATA, &transfer);
    set(h, CURLOPT_HEADERFUNCTION, &onHeader);
    set(h, CURLOPT_HEADERDATA, &transfer);

    if (request.method == Request::Method::Post) {
        set(h, CURLOPT_POST, 1L);
        set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyBytes));
        if (streamed) {
            transfer.source = &request.bodySource;
            set(h, CURLOPT_READFUNCTION, &onRead);
            set(h, CURLOPT_READDATA, &transfer);
        } else {
            set(h, CURLOPT_POSTFIELDS, request.body.data());
        }
    } else {
        set(h, CURLOPT_HTTPGET, 1L);
    }

    // The request's headers, then blanks for the ones curl would add itself.
    HeaderList headers;
    auto append = [&headers](const std::string &line) {
        curl_slist *l = lib().slist_append(headers.get(), line.c_str());
        if (!l)
            throw HttpError("HTTP client setup failed: out of memory");
        (void) headers.release();
        headers.reset(l);
    };
    for (const auto &[name, value] : request.headers)
        append(value.empty() ? name + ";" : name + ": " + value);
    for (const char *name : {"Accept", "Expect", "Content-Type"})
        if (!hasHeader(request.headers, name))
            append(std::string(name) + ":");
    set(h, CURLOPT_HTTPHEADER, headers.get());

    // An empty proxy switches off the environment's http_proxy and friends.
    HeaderList proxyHeaders;
    if (request.proxy.host.empty()) {
        set(h, CURLOPT_PROXY, "");
    } else {
        set(h, CURLOPT_PROXY, request.proxy.host.c_str());
        set(h, CURLOPT_PROXYPORT, static_cast<long>(request.proxy.port));
        set(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        set(h, CURLOPT_NOPROXY, "");
        set(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // Nor does curl's own "Proxy-Connection: Keep-Alive" go out.
        proxyHeaders.reset(lib().slist_append(nullptr, "Proxy-Connection:"));
        if (!proxyHeaders)
            throw HttpError("HTTP client setup failed: out of memory");
        set(h, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
        set(h, CURLOPT_PROXYHEADER, proxyHeaders.get());
        if (request.proxy.basicAuth) {
            set(h, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
            set(h, CURLOPT_PROXYUSERNAME, request.proxy.user.c_str());
            set(h, CURLOPT_PROXYPASSWORD, request.proxy.password.c_str());
        }
    }

    set(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const char *caBundle = std::getenv(kCaBundleVariable);
    if (!request.caFile.empty())
        set(h, CURLOPT_CAINFO, request.caFile.c_str());
    else if (caBundle && *caBundle)
        set(h, CURLOPT_CAINFO, caBundle);
    if (!request.clientCertFile.empty())
        set(h, CURLOPT_SSLCERT, request.clientCertFile.c_str());
    if (!request.clientKeyFile.empty())
        set(h, CURLOPT_SSLKEY, request.clientKeyFile.c_str());

    curl::Transfer run(h);
    if (!run.valid())
        throw HttpError("HTTP client setup failed");

    const std::string where = whereOf(request.url);
    CURLcode rc = CURLE_OK;
    callprogress::run(
        request.operation.empty() ? "Contacting " + where + "..." : request.operation, [&] { rc = run.perform(); },
        [&] { run.cancel(); });
    const bool sentWhole = requestSentWhole(h, bodyBytes);
    if (transfer.error)
        std::rethrow_exception(transfer.error);
    if (run.cancelled())
        throw HttpError("The call to " + where + " was cancelled.", 0, HttpError::Cause::Cancelled, sentWhole);
    if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        throw HttpError("The answer of " + where + " is larger than " + megabytes(request.maxAnswerBytes)
                            + "; the call was stopped.",
                        0, HttpError::Cause::TooLarge, sentWhole);
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t elapsedUs = 0;
        lib().easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &elapsedUs);
        if (elapsedUs / 1000 >= deadlineMs - 50)
            throw HttpError("The call to " + where + " did not end within " + callprogress::durationText(deadlineMs)
                                + " and was stopped.",
                            0, HttpError::Cause::Deadline, sentWhole);
    }
    // A proxy or server that refuses a request often closes the connection
    // without reading the rest of it (tinyproxy's 407 does); the reset that
    // follows must not hide the refusal it has already sent.
    const bool refusedThenReset = transfer.headersComplete && !transfer.response.isSuccess()
                                  && (rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR || rc == CURLE_PARTIAL_FILE);
    if (rc != CURLE_OK && !refusedThenReset) {
        const std::string message = errorBuffer[0] ? errorBuffer : lib().easy_strerror(rc);
        throw HttpError("The call to " + where + " failed: " + message, 0, HttpError::Cause::Transport, sentWhole);
    }
    transfer.response.requestSentWhole = sentWhole;
    char *effective = nullptr;
    if (lib().easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        transfer.response.effectiveUrl = effective;
    long code = 0;
    if (lib().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code != 0)
        transfer.response.statusCode = static_cast<int>(code);
    if (request.cookies) {
        curl_slist *list = nullptr;
        if (lib().easy_getinfo(h, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
            const HeaderList owned(list);
            request.cookies->lines.clear();
            for (const curl_slist *l = list; l; l = l->next)
                request.cookies->lines.emplace_back(l->data);
        }
    }
    char *redirect = nullptr;
    if (lib().easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
        transfer.response.redirectUrl = redirect;
    return std::move(transfer.response);
}

} // namespace

void raiseForStatus(const Response &response)
{
    if (response.isSuccess())
        return;
    std::string message = response.statusLine.empty() ? "HTTP " + std::to_string(response.statusCode)
                                                      : response.statusLine;
    if (!response.effectiveUrl.empty())
        message += " from " + response.effectiveUrl;
    // A moved endpoint is fixed by the address the server names.
    if (response.statusCode >= 300 && response.statusCode < 400) {
        const std::string target = response.redirectUrl.empty() ? response.header("Location") : response.redirectUrl;
        if (!target.empty())
            message += ": moved to " + target;
    }
    throw HttpError(message, response.statusCode, HttpError::Cause::Status, response.requestSentWhole);
}

void runAside(const std::string &operation, const std::function<void()> &work)
{
    callprogress::run(operation, work, [] {});
}

} // namespace http

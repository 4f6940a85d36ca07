#pragma once
// A small blocking HTTP client over libcurl: one easy handle per request.
//
// Nothing of curl's own choosing goes on the wire: the request carries exactly
// the headers it lists (curl adds only Host, Content-Length when the list has
// none, Accept-Encoding, Authorization for a site's own user name and
// Proxy-Authorization when asked to), and no proxy is used unless one is
// given, whatever the environment's proxy variables say.
//
// Every request asks for a compressed answer ("Accept-Encoding: gzip,
// deflate", right after Host), and an answer
// compressed without being asked (a proxy that compresses regardless) is
// decoded all the same. Callers, body sinks and the cap on an answer's size
// see the decoded bytes only; an answer that cannot be decoded is an
// HttpError that says so.
//
// A request never holds the program hostage: it runs in a worker thread
// behind a progress box with Cancel (platform/widgets/CallProgress.h), and a connect
// time-out, a low-speed limit, an overall deadline and a cap on the size of
// the answer bound it.
#include "platform/system/OrdinaryError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// The limits of one request.
inline constexpr long kConnectTimeoutMs = 30000;
inline constexpr long kLowSpeedSeconds = 60;
// The whole exchange, answer included, for a request with a small body.
inline constexpr long kCallDeadlineMs = 3 * 60 * 1000;
// A large body gets its sending time on top, at this pessimistic rate: a
// 100 MB upload may take about 26 minutes more, as long as it keeps moving.
inline constexpr long kSlowUploadBytesPerSecond = 64 * 1024;
// Answers larger than this end the request with an error, unless the
// request sets a cap of its own. The cap counts the decoded bytes, which are
// what a caller holds in memory (a compressed answer could otherwise
// unpack to many times the cap): XML-RPC answers that carry whole posts
// have a larger one (rpcMaxPostAnswerBytes), other answers stay far below.
inline constexpr size_t kMaxAnswerBytes = 32u * 1024 * 1024;
// A web page read to discover a blog, or its RSD document.
inline constexpr size_t kMaxPageBytes = 4u * 1024 * 1024;

// The deadline of a request that sends `bodyBytes`.
long deadlineFor(uint64_t bodyBytes);

// A body produced while it is sent, for uploads that must not be held in
// memory whole. `read` fills the buffer with the next bytes and answers how
// many; together they make exactly `size` bytes. It runs on the transfer's
// thread; what it throws ends the request and leaves perform().
struct BodySource
{
    uint64_t size = 0;
    std::function<size_t(char *buffer, size_t capacity)> read;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Response;

// Takes the answer's body while it arrives, in place of Response::body: each
// piece as the network delivers it, with the status line and headers of the
// response it belongs to. It runs on the transfer's thread; what it throws
// ends the request at once and leaves perform() as it was thrown. The cap on
// the answer's size counts these bytes all the same.
using BodySink = std::function<void(const Response &head, std::string_view bytes)>;

// Cookies that several requests share (the fetches of one blog discovery),
// in memory only: libcurl's cookie-file lines, read before a request and
// written back after it.
struct CookieJar
{
    std::vector<std::string> lines;
};

// The CA certificates that https verification trusts when a request names
// none: the file this environment variable names, else the system's store.
// Meant for tests and private certificate authorities.
inline constexpr const char *kCaBundleVariable = "PELORA_CA_BUNDLE";

struct Proxy
{
    std::string host; // empty: no proxy
    int port = 0;
    std::string user;
    std::string password;
    bool basicAuth = false; // send the user and password (Proxy-Authorization)
};

struct Request
{
    enum class Method { Get, Post };
    enum class Version { Http10, Http11 };

    Method method = Method::Get;
    Version version = Version::Http11;
    std::string url;  // http:// or https://, ASCII or UTF-8
    Headers headers;  // sent in this order
    std::string body; // the bytes a POST sends, unless bodySource is set
    BodySource bodySource;
    Proxy proxy;
    // The site's own HTTP authentication (a blog behind nginx's or Apache's
    // password), UTF-8. Sent with every request to the URL's host, its
    // redirects to the same host included, never to another host. Basic
    // goes out with the first request; a site that refuses it and names
    // another scheme (Digest ...) is asked again in the best one libcurl and
    // the site share, unless the body is streamed. Empty user: none.
    std::string siteUser;
    std::string sitePassword;
    bool followRedirects = false;
    int maxRedirects = 10;
    // Cookies the answers set are sent again on the redirects of this
    // request (kept in memory only, never on disk).
    bool keepCookies = false;
    // Cookies shared with other requests (not owned); implies keepCookies.
    CookieJar *cookies = nullptr;
    // https: verification against the system's CA store (or the file of
    // kCaBundleVariable), or this file.
    std::string caFile;
    std::string clientCertFile;
    std::string clientKeyFile;
    long connectTimeoutMs = kConnectTimeoutMs;
    // Fails when fewer than lowSpeedBytes per second move for lowSpeedSeconds.
    long lowSpeedSeconds = kLowSpeedSeconds;
    long lowSpeedBytes = 1;
    // The whole exchange; 0 means deadlineFor(the body's size).
    long deadlineMs = 0;
    size_t maxAnswerBytes = kMaxAnswerBytes;
    // When set, the body goes here instead of into Response::body.
    BodySink bodySink;
    // What the progress box says while the request runs (Windows-1252);
    // empty: "Contacting <host>...".
    std::string operation;
};

struct Response
{
    std::string statusLine; // "HTTP/1.1 200 OK", without the line break
    int statusCode = 0;
    Headers headers;          // of the final response, in order
    std::string body;         // empty when the request had a bodySink
    std::string effectiveUrl; // where the body came from, after redirects
    std::string redirectUrl;  // a redirect not followed: its absolute target
    // Every byte of the request reached the network before the answer came
    // (requestSentWhole of HttpError); a server may answer early.
    bool requestSentWhole = false;

    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
    // The first header of that name (ignoring case), or "".
    std::string header(const std::string &name) const;
};

// Why a request failed, in words that name the server and the cause:
// libcurl's message for a connection failure, the status line for a failed
// status (with the target of a redirect), or the limit that ended it.
class HttpError : public OrdinaryError
{
public:
    enum class Cause { Transport, Status, Cancelled, Deadline, TooLarge };
    explicit HttpError(const std::string &message, int statusCode = 0, Cause cause = Cause::Transport,
                       bool requestSentWhole = false)
        : OrdinaryError(message)
        , m_statusCode(statusCode)
        , m_cause(statusCode ? Cause::Status : cause)
        , m_requestSentWhole(requestSentWhole)
    {}
    // 0 when no status arrived.
    int statusCode() const { return m_statusCode; }
    Cause cause() const { return m_cause; }
    bool cancelledByUser() const override { return m_cause == Cause::Cancelled; }
    // The request had gone out whole (headers and every byte of the body
    // handed to the network, by libcurl's own count of what it sent) before
    // the exchange ended: the server may have received and acted on it. A
    // failure to connect, or a cut while sending, leaves this false.
    bool requestSentWhole() const { return m_requestSentWhole; }

private:
    int m_statusCode;
    Cause m_cause;
    bool m_requestSentWhole;
};

// Performs the request. Throws HttpError when no complete response arrives
// (also when the user cancels it, or a limit ends it); any status is returned.
// An exception thrown by the body source leaves here as it was thrown.
Response perform(const Request &request);

// Throws HttpError when the response is not a 2xx: the status line, and for
// a redirect the address it points to. The error carries the response's
// requestSentWhole.
void raiseForStatus(const Response &response);

// Runs `work` as a transfer runs: on a worker thread while the window keeps
// painting and takes no input, with the progress box naming `operation`
// after half a second. For work that follows a call and cannot be cancelled
// (reading an answer of megabytes that had to be held whole).
void runAside(const std::string &operation, const std::function<void()> &work);

} // namespace http

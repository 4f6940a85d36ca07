#pragma once
// A small blocking HTTP client over libcurl: one easy handle per request.
//
// Nothing of curl's own choosing goes on the wire: the request carries exactly
// the headers it lists (curl adds only Host, Content-Length when the list has
// none, and Proxy-Authorization when asked to), and no proxy is used unless
// one is given, whatever the environment's proxy variables say. A request
// never waits forever: a connect time-out and a low-speed limit bound it,
// while a large upload may take as long as it keeps moving.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Proxy
{
    std::string host;      // empty: no proxy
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
    std::string url;     // http:// or https://, ASCII or UTF-8
    Headers headers;     // sent in this order
    std::string body;    // the bytes a POST sends
    Proxy proxy;
    bool followRedirects = false;
    int maxRedirects = 10;
    // Cookies the answers set are sent again on the redirects of this
    // request (kept in memory only, never on disk).
    bool keepCookies = false;
    // https: verification against the system's CA store, or this file.
    std::string caFile;
    std::string clientCertFile;
    std::string clientKeyFile;
    long connectTimeoutMs = 30000;
    // Fails when fewer than lowSpeedBytes per second move for lowSpeedSeconds.
    long lowSpeedSeconds = 60;
    long lowSpeedBytes = 1;
};

struct Response
{
    std::string statusLine;   // "HTTP/1.1 200 OK", without the line break
    int statusCode = 0;
    Headers headers;          // of the final response, in order
    std::string body;
    std::string effectiveUrl; // where the body came from, after redirects

    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
    // The first header of that name (ignoring case), or "".
    std::string header(const std::string &name) const;
};

// Connection failures carry libcurl's message; a failed status carries the
// response's status line and code.
class HttpError : public std::runtime_error
{
public:
    explicit HttpError(const std::string &message, int statusCode = 0)
        : std::runtime_error(message), m_statusCode(statusCode) {}
    // 0 for a transport failure.
    int statusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};

// Performs the request. Throws HttpError when no response arrives; any status
// is returned.
Response perform(const Request &request);

// Throws HttpError with the status line when the response is not a 2xx.
void raiseForStatus(const Response &response);

} // namespace http

#pragma once
// A stand-in for a blog server that has its answer ready: every connection
// on a loopback port gets `answer` as an HTTP/1.0 reply, on a thread of its
// own, once the request's body is in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

// Returns the port, or -1 when no port could be had. Without `withLength`
// the reply carries no Content-Length and ends when the connection closes,
// as WordPress under PHP answers.
inline int serveAnswer(const std::string &answer, bool withLength = true)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    // Shared, not copied: the answer may be a hundred megabytes.
    auto reply = std::make_shared<const std::string>(
        "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n"
        + (withLength ? "Content-Length: " + std::to_string(answer.size()) + "\r\n" : std::string())
        + "Connection: close\r\n\r\n" + answer);
    std::thread([listener, reply] {
        for (;;) {
            const int peer = ::accept(listener, nullptr, nullptr);
            if (peer < 0)
                return;
            // The request: read until its body is in (it is small).
            std::string request;
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(peer, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
                const size_t head = request.find("\r\n\r\n");
                if (head != std::string::npos && request.find("</methodCall>", head) != std::string::npos)
                    break;
            }
            for (size_t at = 0; at < reply->size();) {
                const ssize_t n = ::write(peer, reply->data() + at, reply->size() - at);
                if (n <= 0)
                    break;
                at += size_t(n);
            }
            ::close(peer);
        }
    }).detach();
    return ntohs(address.sin_port);
}

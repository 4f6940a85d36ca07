#pragma once
// How the blog manager's calls end: a value, or a BlogError that says what
// kind of failure it was, the message and what it concerns. Callers read
// `if (!r) ... r.error()`; nothing of it throws.
// Texts are Windows-1252, like every text of the program.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>

enum class BlogErrorKind {
    // The publisher lacks host, port or end point (the message says so), or
    // none was chosen (no message): nothing was sent.
    NotConfigured,
    // HTTP: a status other than success, no connection, a time-out, an
    // answer over its size cap.
    Transport,
    // The server answered with a fault; faultCode holds its code.
    ServerFault,
    // The answer cannot be read: cut short or not XML-RPC (the caller's
    // own errors, faultCode 600 or 601), or a member missing or of a type
    // the call cannot read.
    UnreadableAnswer,
    // A readable answer that holds nothing of what was asked: no list, no
    // post, no new id, or false.
    UnexpectedAnswer,
    // The publisher's API has no such operation.
    NotSupported,
    // The user's Cancel of a running call.
    Cancelled,
    // Anything else: a local file that cannot be read, ...
    Other,
};

struct BlogError
{
    BlogErrorKind kind = BlogErrorKind::Other;
    std::string message;
    // The server's fault code (ServerFault, and the caller's 600 and 601).
    int32_t faultCode = 0;
    // What failed: the wire method name of a call, or the publisher's
    // display name for an operation.
    std::string concerns;
    // The request went out whole before the call failed (an answer cut
    // short or missing, a Cancel or a limit after sending): the server may
    // have done what was asked, so a call that changes the blog must not be
    // repeated without the user looking first.
    bool mayHaveTakenEffect = false;
    // The exception the error was made of (blogErrorOf), null for an error
    // of the blog layer's own. A caller whose failures have always reached
    // the process-wide handler rethrows it, so the user sees what they saw.
    std::exception_ptr exception;
};

// A value or the error that took its place.
template<typename T>
class Result
{
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {}
    Result(BlogError error)
        : m_state(std::in_place_index<1>, std::move(error))
    {}

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T &value() { return std::get<0>(m_state); }
    const T &value() const { return std::get<0>(m_state); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const BlogError &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, BlogError> m_state;
};

template<>
class Result<void>
{
public:
    Result() = default;
    Result(BlogError error)
        : m_error(std::move(error))
    {}

    bool hasValue() const { return !m_error; }
    explicit operator bool() const { return hasValue(); }
    const BlogError &error() const { return *m_error; }

private:
    std::optional<BlogError> m_error;
};

inline BlogError blogError(BlogErrorKind kind, std::string message = {}, std::string concerns = {})
{
    return BlogError{kind, std::move(message), 0, std::move(concerns), false, nullptr};
}

// The BlogError an exception of a call stands for: the edge at which the
// exceptions of the XML-RPC library, the HTTP client and the blog layer
// become results. `concerns` names what failed.
BlogError blogErrorOf(std::exception_ptr e, std::string concerns = {});

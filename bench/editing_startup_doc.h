#pragma once
// The document both start-up programs open: a blog post of about 40 KB with
// headings, paragraphs, a list, a table and a comment, in UTF-8.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <cstdio>
#include <ctime>
#include <unistd.h>

inline QByteArray editingStartupDocument()
{
    QByteArray body;
    for (int i = 0; body.size() < 40 * 1024; ++i) {
        body += "<h2>Section " + QByteArray::number(i) + "</h2>";
        body += "<p>A paragraph with <b>bold</b>, <i>italic</i> and a <a href=\"http://example.invalid/p"
                + QByteArray::number(i) + "\">link</a>; caf\xC3\xA9 cr\xC3\xA8me.</p>";
        body += "<ul><li>one</li><li>two</li></ul><!-- note -->";
        body += "<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>";
    }
    return "<html><head><title>Post</title></head><body>" + body + "</body></html>";
}

// Milliseconds since the runner started this process: the runner passes its
// CLOCK_MONOTONIC reading in nanoseconds as PELORA_BENCH_T0. Prints it and
// ends the process at once, so that the engine's shut-down is not counted.
[[noreturn]] inline void reportEditableAndExit()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long t0 = qEnvironmentVariable("PELORA_BENCH_T0").toLongLong();
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    std::printf("editable_ms %.1f\n", t0 > 0 ? (ns - t0) / 1e6 : -1.0);
    std::fflush(stdout);
    _exit(0);
}

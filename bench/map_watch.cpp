// Times a program from its launch to the X server mapping its first window,
// as the server sees it (MapNotify on the root window), not by polling.
//
//   map_watch TIMEOUT_MS PROGRAM [ARGS...]
//
// Watches the root window of $DISPLAY for the mapping of its children
// (without a window manager a top-level window is one), then starts the
// program. Prints "map_us N" (microseconds from just before the launch to
// the first MapNotify) and "pid N", then waits for its standard input to
// close and ends the program. Exits 1 when no window is mapped in time.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ConnectionDeleter
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: map_watch TIMEOUT_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const int timeoutMs = std::atoi(argv[1]);
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) {
        std::fprintf(stderr, "map_watch: cannot open the display\n");
        return 2;
    }
    xcb_connection_t *c = connection.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the watch stands before the program starts.
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)>
            error(xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)),
                  &std::free);
        error) {
        std::fprintf(stderr, "map_watch: cannot watch the root window\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror("map_watch: exec");
        ::_exit(127);
    }
    if (child < 0) {
        std::perror("map_watch: fork");
        return 2;
    }

    long long mappedUs = -1;
    const int fd = xcb_get_file_descriptor(c);
    while (mappedUs < 0) {
        while (std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event{xcb_poll_for_event(c), &std::free}) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                mappedUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now()
                                                                                 - start)
                               .count();
                break;
            }
        }
        if (mappedUs >= 0 || xcb_connection_has_error(c))
            break;
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                  - start);
        if (waited.count() >= timeoutMs)
            break;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, int(timeoutMs - waited.count()));
    }
    std::printf("map_us %lld\npid %d\n", mappedUs, int(child));
    std::fflush(stdout);
    if (mappedUs >= 0) {
        // The caller reads the program's memory meanwhile.
        char buffer[256];
        while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return mappedUs >= 0 ? 0 : 1;
}

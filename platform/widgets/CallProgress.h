#pragma once
// The wait of a network call. The caller stays synchronous: it hands the
// transfer to run(), which returns once the transfer has ended.
//
// With a QApplication, called on its thread, the transfer runs in a worker
// thread while this thread waits in an event loop: windows keep painting and
// timers keep firing, but user input to every window is held off, so no
// second command starts meanwhile. After kShowDelayMs an application-modal
// box names the operation and offers Cancel. Without an application (tools,
// unit tests of non-GUI code) or on another thread the transfer simply runs
// on the calling thread.
#include <functional>
#include <string>

namespace callprogress {

// How long a call runs before its progress box appears.
inline constexpr int kShowDelayMs = 500;
// The object name of the box, and of its Cancel button.
inline constexpr const char *kBoxName = "CallProgressBox";
inline constexpr const char *kCancelName = "CallProgressCancel";

// Runs `transfer` to its end and rethrows what it threw. `operation` is the
// box's text (Windows-1252). Cancel (the button, Escape or closing the box)
// calls `cancel` on this thread; it must make `transfer` end at once.
// A duration for messages: "3 minutes", "90 seconds", "1.5 seconds".
std::string durationText(long ms);

void run(const std::string &operation, const std::function<void()> &transfer, const std::function<void()> &cancel);

} // namespace callprogress

#pragma once
// Small helpers of the user interface: the nesting wait cursor, a delay that
// keeps the window responsive, action hints from captions and shell helpers.
#include <QList>
#include <cstdint>
#include <string>
#include <vector>

class QAction;

// Wait sections nest; the hourglass stays until the outermost endWait.
void beginWait();
void endWait();
void resetWait();
int waitNesting();

// One wait section for the life of a scope: endWait runs however it ends.
class WaitCursor
{
public:
    WaitCursor() { beginWait(); }
    ~WaitCursor() { endWait(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Waits ms milliseconds in an event loop, without spinning the processor.
void delay(uint32_t ms);

// An action with a caption and no hint gets the caption without any "&" as
// both its tooltip and its status text.
void fillActionHints(const QList<QAction *> &actions);

// The id of the first running process whose executable's file name equals the
// file name part of `name` ignoring case; 0 when there is none.
uint32_t processIdOfExe(const std::string &name);
bool isProgramRunning(const std::string &name);

// Asks the desktop to open a file or address with its associated program.
bool shellOpen(const std::string &fileName);

// Starts a program with exactly these arguments, detached from this process.
// Returns the new process id, or 0 when it could not be started.
int64_t startProgram(const std::string &program, const std::vector<std::string> &args);

#pragma once
// Small helpers of the user interface: the nesting wait cursor, a delay that
// keeps the window responsive, action hints from captions, and opening a
// file or address on the desktop.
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

// Asks the desktop to open a file or address with its associated program.
bool shellOpen(const std::string &fileName);

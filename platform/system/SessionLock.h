#pragma once
// A named lock that is unique within the user's session and is held until the
// process ends (the kernel drops it when the process dies, even by kill -9).
// It lives in $XDG_RUNTIME_DIR, or else in a folder of the user's own in the
// temporary folder ("pelora-<uid>", mode 0700), so no other user can create
// or hold it.
#include <string>

struct SessionLockResult
{
    enum State {
        Acquired,      // this call took the lock; it stays held for the life of the process
        HeldElsewhere, // a running process holds it
        Unusable,      // the lock file cannot be used; `reason` says why
    };
    State state = Unusable;
    std::string path;   // the lock file (or the folder that is unusable), as the system names it
    std::string reason; // for Unusable
};

SessionLockResult acquireSessionLock(const std::string &name);

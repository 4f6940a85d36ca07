#pragma once
// A named lock that is unique within the user's session and is held until the
// process ends (the kernel drops it when the process dies, even by kill -9).
// It lives in $XDG_RUNTIME_DIR, or else in the temporary folder.
#include <string>

// True when this call took the lock. The lock stays held for the life of the process.
bool AcquireSessionLock(const std::string &name);

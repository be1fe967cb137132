// Keeps children's exit status collectable while a caller waits for the
// programs it started. The process helpers and the plug-in hooks both wait
// for their children, whatever the calling program did with SIGCHLD, so
// both use this one guard.
#pragma once

#include <signal.h>

// For its lifetime, SIGCHLD has neither SA_NOCLDWAIT nor SIG_IGN (either
// makes the kernel discard a child's status); the old action comes back
// when it ends. Made before the fork, so a child that ends at once is not
// lost.
struct ReapableChildren {
    ReapableChildren()
    {
        if (sigaction(SIGCHLD, nullptr, &old) != 0) {
            return;
        }
        bool ignored = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
        if (!(old.sa_flags & SA_NOCLDWAIT) && !ignored) {
            return;
        }
        struct sigaction reapable = old;
        reapable.sa_flags &= ~SA_NOCLDWAIT;
        if (ignored) {
            reapable.sa_handler = SIG_DFL;
        }
        changed = sigaction(SIGCHLD, &reapable, nullptr) == 0;
    }
    ~ReapableChildren()
    {
        if (changed) {
            sigaction(SIGCHLD, &old, nullptr);
        }
    }
    ReapableChildren(const ReapableChildren &) = delete;
    ReapableChildren &operator=(const ReapableChildren &) = delete;

    struct sigaction old;
    bool changed = false;
};

// The HA library's process-wide state: its handle, and whether it is to be
// closed after each call (set until it has been opened and set up).
#pragma once

namespace ha
{

struct LibraryState {
    void *pHandle = nullptr;
    bool blClose = true;
};
LibraryState &State();

// A marker of "/tmp" that counts: a regular file owned by root with one
// link (anyone may create files there, and hard links to root's files).
bool MarkerHeld(const char *szPath);

// Calls the library function szSymbol through call(fn) and closes the
// library afterwards when it is not to stay open. -1 when it cannot be
// called.
template <typename Fn, typename Call> int CallLibrary(const char *szSymbol, Call call);

} // namespace ha

#include <syslog.h>

#include "qlib_err.h"
#include "qorv_ha.h"

template <typename Fn, typename Call> int ha::CallLibrary(const char *szSymbol, Call call)
{
    void *pfn = nullptr;
    int nResult;
    if (QORVHADlGetFP(szSymbol, &pfn) == -1) {
        QLIB_LOGERR("Failed to QORVHADlGetFP.\n");
        nResult = -1;
    } else if (!pfn) {
        QLIB_LOGERR("null function pointer.\n");
        nResult = -1;
    } else {
        nResult = call(reinterpret_cast<Fn>(pfn));
    }
    if (State().blClose) {
        QORVHADlClose();
    }
    return nResult;
}

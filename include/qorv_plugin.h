// Plug-in hooks: add-on software watches the system library's changes of
// services, network interfaces, users, groups and shared folders through
// executables placed in "/usr/libexec/<event>" and "/usr/local/libexec/<event>".
//
// Each hook is asked which interface version it speaks ("--sdk-mod-ver");
// the ones that fit the module's version run once before a change ("--pre")
// and once after it ("--post"), in a child process of their own, with the
// facts of the change as their only environment besides PATH. Hooks observe
// and cannot veto: their exit codes are not looked at, and every function
// here leaves the caller's error record as it found it.
//
// Calling order at a hook point: QORVPluginInit; set the variables of the
// change; QORVPluginAction(QORV_PLUGIN_PRE); make the change; set "RESULT"
// (and per-item results); QORVPluginAction(QORV_PLUGIN_POST); QORVPluginExit.
#pragma once

#include <cstdint>

#include "qlib_szhash.h"
#include "qlib_szlist.h"

// The plug-in handle. Callers embed it at the start of their own change
// record; a cleared handle (all zero) runs nothing.
struct PLUGIN_COMMON_DATA {
    int32_t blInit;        // 1 once QORVPluginInit found the hooks
    PQLIBSZLIST pslPlugin; // full paths of the accepted hooks, in the order found
    PQLIBSZHASH pshArg;    // variable name to value
};
typedef PLUGIN_COMMON_DATA *PPLUGIN_COMMON_DATA;

// Hook run codes of QORVPluginAction.
enum : int {
    QORV_PLUGIN_PRE = 4,  // before the change: "--pre"
    QORV_PLUGIN_POST = 5, // after it: "--post"
};

// Hook folders; the event name goes in place of %s and may hold a "/"
// ("net/ifname_change").
#define QORV_PLUGIN_DIR "/usr/libexec/%s"
#define QORV_PLUGIN_LOCAL_DIR "/usr/local/libexec/%s"

// Clears the handle and collects the accepted hooks of the event for the
// module ("share" 2.0; "user", "service", "net", "group" 1.0). 0, or -1
// (0x0D00 null argument or unknown module, 0x0100 no memory, or the failure
// of a folder scan); the handle then stays cleared.
int QORVPluginInit(const char *szModule, const char *szEvent, PLUGIN_COMMON_DATA *pstPluginCommonData);

// Set one variable of the change; a later set of the same name replaces
// it. 0, or -1 for a null handle, a handle without its hash, a null or
// empty name, a null text or a failed store.
int QORVPluginSetArg(PLUGIN_COMMON_DATA *pstPluginCommonData, const char *szName, const char *szValue);
// The number formatted "%d".
int QORVPluginSetArgInt(PLUGIN_COMMON_DATA *pstPluginCommonData, const char *szName, int nValue);
// A list: "<name>_NUM" is the count, "<name>_<n>" (n from 1) each non-null
// entry; a null entry is skipped but keeps its number.
int QORVPluginSetArgList(PLUGIN_COMMON_DATA *pstPluginCommonData, const char *szName, const char *const *rgszValues,
                         int nCount);

// Runs every accepted hook with "--pre" (4) or "--post" (5), one after the
// other, each for at most 2 seconds, and waits for them. 0 when they were
// run (or there were none); -1 when the run itself failed (0x0D00 bad
// argument, 0x9700 no child, 0x8000 the child failed).
int QORVPluginAction(int nAction, PLUGIN_COMMON_DATA *pstPluginCommonData);

// Frees the handle's list and hash and clears it. 0, or -1 for a null
// handle. A second call on a cleared handle does no harm.
int QORVPluginExit(PLUGIN_COMMON_DATA *pstPluginCommonData);

// Appends to the caller's list the hooks of one folder that answer a
// version of the given major and a minor not above the given one. Only a
// regular file (or a link to one) owned by root and writable by nobody else
// is asked or run, since hooks run as root. A folder that does not exist
// adds nothing. 0, or -1 when the folder cannot be listed.
int PluginIFileEnum(PQLIBSZLIST *ppslPlugin, const char *szDir, int nMajor, int nMinor);

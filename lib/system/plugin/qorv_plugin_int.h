// What the plug-in functions share: the module table, the version answer
// of a hook, the rule that decides which files root may run as hooks, and
// the guard that keeps the caller's error record as the caller had it.
// Children are kept collectable by the library's ReapableChildren.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "qlib_reapable.h"

// The only environment a hook gets besides the variables of the change.
#define QORV_PLUGIN_ENV_PATH "/sbin:/bin:/usr/sbin:/usr/bin:/usr/qorv/sbin:/usr/qorv/bin:/usr/local/sbin:/usr/local/bin"

// Seconds a hook may take, for the version question as for its run.
enum : unsigned { QORV_PLUGIN_TIME_LIMIT = 2 };

// The most bytes of a version answer that are read (the first line).
enum : size_t { QORV_PLUGIN_VERSION_MAX = 1023 };

// The version a module speaks; false for a module not in the table
// (compared exactly).
bool PluginIModuleVersion(const char *szModule, int *pnMajor, int *pnMinor);

// Reads a version answer: trimmed (blanks, then one pair of enclosing double
// quotes), then "<major>.<minor>" as two decimal integers, each possibly
// preceded by blanks and a sign; anything after the minor is ignored. False
// when either number is missing or out of range of an int.
bool PluginIParseVersion(const std::string &line, int *pnMajor, int *pnMinor);

// True when a hook of that answer fits a module of that version: the same
// major and a minor not above the module's.
bool PluginIVersionFits(const std::string &line, int nMajor, int nMinor);

// 0 when root may run the file as a hook: a regular file (a link counts as
// its target) owned by root and writable by neither group nor others.
// Otherwise the error code: 0x0700 missing or not a regular file, 0x0300
// owned by another user or writable by others.
int PluginICheckFile(const char *szPath);

// Asks the hook "--sdk-mod-ver" (directly, never through a shell) and
// reads the first line it prints, at most QORV_PLUGIN_VERSION_MAX bytes,
// within QORV_PLUGIN_TIME_LIMIT seconds; a hook still running then is
// killed with whatever it started. False when it cannot be started or
// printed nothing.
bool PluginIAskVersion(const char *szPath, std::string *pLine);

// Keeps the caller's error record: what a plug-in function sets while it
// works is taken back when it returns.
struct PluginIErrKeeper {
    PluginIErrKeeper();
    ~PluginIErrKeeper();
    PluginIErrKeeper(const PluginIErrKeeper &) = delete;
    PluginIErrKeeper &operator=(const PluginIErrKeeper &) = delete;

    int code;
    const char *szFile;
    int line;
};

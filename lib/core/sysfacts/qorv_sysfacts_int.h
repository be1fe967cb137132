// What the system-fact queries share: reading the first line of a system
// root's fact file, the tables of platform name prefixes, and the pipe a
// fact read from a program's output comes through.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

// Reads the first line (at most cbLine - 1 bytes, line feed cut) of the fact
// file "<szRoot>/.system_info/<name>" formed with szFormat. A missing file
// logs that the model name must decide (szFact names the fact), other
// failures log the open or the read; each gives -1, 0 otherwise.
int SysIReadRootFact(const char *szFormat, const char *szRoot, const char *szFact, int cbLine, std::string *pLine);

// True when szPlatform begins with one of the prefixes of a null-ended table.
bool SysIPlatformHasPrefix(const char *szPlatform, const char *const *rgszPrefixes);

// The read end of popen(), given back with pclose() (the exit status is
// not wanted: the output decides).
struct SysIPipeCloser {
    void operator()(FILE *fp) const { (void)pclose(fp); }
};
using SysIPipePtr = std::unique_ptr<FILE, SysIPipeCloser>;

extern const char *const gSysIBigEndianPlatforms[];
extern const char *const gSysIAlign8Platforms[];

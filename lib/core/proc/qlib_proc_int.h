// What the process helpers share: the set-up of a clean child, and the
// process list of "/bin/ps" with the rule that finds a program in it. The
// guard that keeps a child's status collectable while they wait is the
// library's own (qlib_reapable.h), shared with the plug-in hooks.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string_view>

#include "qlib_reapable.h"

#define QLIB_PS_PATH "/bin/ps"
#define QLIB_PS_LONG_OPTION "-Iwww" // wide lines: whole command lines
#define QLIB_PS_SHORT_OPTION "-I"

// In a child: "/dev/null" on descriptors 0, 1 and 2; when it cannot be
// opened the child keeps the descriptors it has.
void ProcIStdStreamsToNull();
// The same for a child started by posix_spawn: its file actions open
// "/dev/null" as the three standard streams. False when they cannot be set.
bool ProcISpawnStreamsToNull(posix_spawn_file_actions_t *pActions);
// In a child about to run a tool: standard streams on "/dev/null", the
// caller's lock files closed (its locks stay in force), a session of its
// own and "/" as working folder.
void ProcICleanChild();

// waitpid(pid, pStatus, 0) again while it is interrupted.
pid_t ProcIWaitChild(pid_t pid, int *pStatus);
// The exit code of a status, or -1 for a child ended by a signal.
int ProcIExitResult(int status);

// Starts "/bin/ps" with one option, its output and errors into fdOut and
// its input from "/dev/null". The child's pid, or -1.
pid_t ProcIStartPs(const char *szOption, int fdOut);
// True when a line of the process list is a process whose program is
// szName: the program's path or its last part, or for a shell or another
// interpreter the script it runs; a bracketed command (a kernel thread, a
// process that has ended) only as written with its brackets. A name that
// merely appears in the line ("sftpd", an argument) does not count.
bool ProcILineRunsProgram(std::string_view line, std::string_view name);

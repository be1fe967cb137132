// Process helpers: the one way the system starts external programs and
// looks at other processes. Programs run from argument vectors (no shell)
// as clean children: "/dev/null" as their standard streams and, for the two
// main ways of running a tool, none of the caller's lock files, a session
// of their own and "/" as working folder.
//
// A function that waits returns the child's exit code (0 to 255), or -1
// when the child was ended by a signal or cannot be waited for. While it
// waits, SIGCHLD is not ignored and has no SA_NOCLDWAIT (both come back
// afterwards), so the child's status can be collected.
#pragma once

#include <sys/types.h>

#include <cstddef>

// The most arguments a timed run passes on.
enum : int { QLIB_PROC_TIMED_MAX_ARGS = 30 };

// Runs szPath with up to four arguments (the list ends at the first null
// one) in a clean child with only PATH in its environment and waits. The
// exit code (255 when the program cannot start), or -1 with 0x2A00.
int QLIBCProcExec(const char *szPath, const char *szArg1 = nullptr, const char *szArg2 = nullptr,
                  const char *szArg3 = nullptr, const char *szArg4 = nullptr);
// Runs szPath with the caller's null-ended vector (argument 0 included),
// standard streams on "/dev/null", everything else inherited. With fWait 0
// returns 0 once the child exists; otherwise waits. Sets no error record.
int QLIBCProcExecv(const char *szPath, char *const rgszArgv[], int fWait);
// Runs szPath with the caller's null-ended vector (argument 0 included) in
// a clean child as QLIBCProcExec does, with cbInput bytes of pInput on its
// standard input (then its end), its standard output gathered into szOut
// (NUL-terminated; null: dropped) and its errors on "/dev/null"; waits. For
// tools that must get a secret elsewhere than in their arguments. The exit
// code (255 when the program cannot start), or -1 (0x0D00, 0x2A00; 0x0100
// with szOut empty when the answer does not fit in cbOut - 1 bytes: it is
// still read to its end, but a cut answer is never handed back).
int QLIBCProcExecPipe(const char *szPath, char *const rgszArgv[], const char *pInput, size_t cbInput, char *szOut,
                      size_t cbOut);
// fork() with the child's standard streams on "/dev/null": the child's pid
// to the caller, 0 in the child, -1 when fork fails.
pid_t QLIBCProcFork();
// Detaches work from the caller: 1 in the caller, 0 in a grandchild that
// init adopts (its streams on "/dev/null" after a pause of 1 second), -1
// when the first fork fails. The caller never waits for the grandchild.
int QLIBCProcForkNoWaitChild();
// Runs szfProg with the following arguments (null-ended; at most 30 are
// passed on) in a clean child that keeps the environment, for at most
// ulSecTimeout seconds. The exit code, or -1: 0x2E00 when the child was
// killed at the limit, 0x2A00 when it ended by a signal or cannot run,
// 0x0D00 for a limit of 0 or no program. Timed runs do not nest: the
// SIGCHLD handler and its self-pipe are the process's own while one lasts.
int QLIBCProcTimedExecWithEnv(unsigned long ulSecTimeout, const char *szfProg, ...) __attribute__((sentinel));
// system() of a fixed command line; a null line runs nothing and gives 0.
int QLIBCProcSystem(const char *szCmdLine);
// Writes szText with a backslash before every byte, so that a shell takes
// it as one word; needs 2 * length + 1 bytes. 0, or -1 (null pointer, or a
// buffer too small: it then holds the pairs that fit, NUL-terminated).
int QLIBCProcArgEscape(const char *szText, char *szBuf, size_t cbBuf);

// Pid files: one process id as "%u\n".
int QLIBCProcPidFileWrite(const char *szPath);
// The id in the file; 0 when it holds none, -1 when it cannot be opened.
int QLIBCProcPidFileRead(const char *szPath);
// Sends sig to the process named in the pid file. 0, or -1 (0x0D00, 0x0900
// no id in the file, 0x8100 kill() failed).
int QLIBCProcSignalByPidFile(const char *szPath, int sig);
// 1 when the process named in the pid file exists, else 0.
int QLIBCProcAliveByPidFile(const char *szPath);
// 1 when process pid exists (also when it belongs to another user), else 0.
int QLIBCProcAlive(pid_t pid);

// Process lookup by program name in the process list of "/bin/ps": a
// process matches when its program is szName (its path, or the path's last
// part, or the script a shell runs), never because the name is only part
// of its line. Returns the number of matching processes and stores the ids
// of the first cPid of them; -1 with 0x0A00 when the list cannot be had.
int QLIBCPs(const char *szName, int *rgPid, int cPid);
// 1 when QLIBCPs finds the program, else 0 (0x0D00 without a name).
int QLIBCProcIsProcAlive(const char *szName);
// 1 when the short process list shows the program, else 0.
int QLIBCProcIsRunning(const char *szName);
// Ends every process of the program: SIGTERM (SIGKILL with fForce), then
// after 100 ms SIGKILL to those still listed. The number found at first (at
// most 256), or -1.
int QLIBCProcKill(const char *szName, int fForce);

// 1 when the kernel module has a folder under "/sys/module", 0 when it has
// none, -1 otherwise (0x0D00, 0x2700, 0xA000).
int QLIBCProcModuleIsLoad(const char *szModule);

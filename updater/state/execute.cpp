// Runs a fixed command line through the shell for the updater and the
// migrations. A command ended by a signal (a killed xz or dd) is a failure,
// never a success: its output cannot be trusted.
#include <sys/wait.h>

#include <cstdlib>

#include "updater.h"
#include "updater_log.h"

int UPDTExecute(const char *szCommand)
{
    if (!szCommand) {
        return -1;
    }
    int status = system(szCommand);
    if (status == -1) {
        UPDT_LIB_LOG("%s(%d): failed to execute cmd=[%s], ret = %d", "UPDTExecute", __LINE__, szCommand, -1);
        return -1;
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code != 0) {
        UPDT_LIB_LOG("%s(%d): failed to execute cmd=[%s], ret = %d", "UPDTExecute", __LINE__, szCommand, code);
        return -1;
    }
    return 0;
}

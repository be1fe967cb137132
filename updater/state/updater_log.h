// The updater's own log lines. They carry a fixed tag in place of the
// source file name, as the user interface's log readers know them:
// "updater" for the run and its stages, "updater_lib" for the updater's
// library routines (the command runner).
#pragma once

#include <syslog.h>

#include "qlib_err.h"

#define UPDT_MAIN_LOG(fmt, ...) QLIB_LOG_AS("updater", LOG_ERR, fmt __VA_OPT__(, ) __VA_ARGS__)
#define UPDT_LIB_LOG(fmt, ...) QLIB_LOG_AS("updater_lib", LOG_ERR, fmt __VA_OPT__(, ) __VA_ARGS__)

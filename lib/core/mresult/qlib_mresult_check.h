// The argument check every multi-result function opens with.
#pragma once

#include "qlib_err.h"
#include "qlib_mresult.h"

// Refuses a null record: logs the failed condition, sets 0x0D00 and
// returns failValue from the calling function.
#define QLIB_MRESULT_REQUIRE(pMResult, failValue)                                                                      \
    do {                                                                                                               \
        if (!(pMResult)) {                                                                                             \
            QLIB_LOG_INVALID_ARG("((void *)0) != pMResult", 0);                                                        \
            QLIB_ERR_SET(ERR_BAD_PARAMETER);                                                                           \
            return failValue;                                                                                          \
        }                                                                                                              \
    } while (0)

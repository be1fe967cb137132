// The one error record of the process, shared by the accessors.
#pragma once

#include "qlib_err.h"

extern QLIBERRSTATE gQlibErrState;

// What the AFP functions share: the rule that reads the transports from the
// first line of the AFP daemon's configuration.
#pragma once

#include <cstddef>

// The most bytes of the first line that are read.
enum : size_t { AFP_CONF_LINE_MAX = 255 };

// The transport bits of a first line (at most AFP_CONF_LINE_MAX bytes of it
// count, and it ends at a NUL byte): split at blanks, tabs and line feeds,
// empty fields skipped; QORV_AFP_TCP when the second field is "-tcp",
// QORV_AFP_DDP when the third is "-ddp". -1 for fewer than three fields.
int AfpIConfLineTransports(const char *pLine, size_t cbLine);

// Restarts the network service announcer. 0 or -1.
int AfpITimeMachineAnnounce();

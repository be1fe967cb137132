// The event the log tests of this folder write: any system event id does.
#pragma once

#include <cstdint>

inline constexpr uint32_t kEventId = 0x11100001;

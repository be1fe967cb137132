// Big-endian fields of a stream file, as the tests of this folder build
// stream files byte by byte.
#pragma once

#include <cstdint>
#include <string>

inline std::string Be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string Be16(uint16_t v)
{
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

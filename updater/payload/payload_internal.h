// Shared by the payload staging: the test of a name before a step that
// replaces or removes what is there.
#pragma once

#include <string>

// Whether anything is at the path, a dangling link included (lstat), so a
// leftover of any kind is seen and cleared.
bool PayloadNameExists(const std::string &szPath);

// The HA library of the HA-layer tests (tests/support/fixture_ha.cpp): the
// recording stand-in built from tests/support/ha/, installed at
// "/usr/qorv/qorvha/lib/libqorvha.so", and its state under "/tmp/qorvha".
#pragma once

#include <string>
#include <vector>

namespace fixture
{

// Installs the library with no calls and nothing failing; `withDelete`
// false installs one that lacks QORVHASpaceDelete.
void InstallHaLibrary(bool withDelete = true);
void RemoveHaLibrary();
// Makes the symbol fail from now on (QORVHASpaceDelete answers 1, the
// others -1).
void HaFail(const std::string &symbol);
void HaHeal();
// The calls the library received ("QORVHASpaceCreate /volume1 /dev/md2").
std::vector<std::string> HaCalls();

} // namespace fixture

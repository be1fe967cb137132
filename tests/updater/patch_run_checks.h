// Checks shared by the tests of whole patch runs (patch_run_test.cpp,
// crash_test.cpp): the images a unit holds before and after a run, and what
// a run staged on the data volume and the root partition.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"

namespace runcheck
{

using Files = std::map<std::string, std::string>;

// The images as they were before the run.
struct Before {
    Files devices; // flash: every "/dev/mtd<N>"
    std::map<std::string, uint32_t> offsets;
    Files boot; // boot layout: the partition's files
};

std::string Device(size_t i);
// The image file a flash partition takes its image from.
std::string ImageOf(const std::string &partition);
std::vector<fixture::FlashPartition> Partitions(const fixture::RunUnit &unit);
Before Snapshot(const fixture::RunUnit &unit);
bool Mounted(const std::string &mountPoint);
// Same names, and the same bytes under each name.
void ExpectFiles(const Files &was, const Files &expected, const std::string &what);
// The partition's manifest after an installation: the patch manifest's
// lines of the images installed, in the order of the boot table.
std::string InstalledManifest(const fixture::RunUnit &unit);
// Untouched, or put back byte for byte.
void ExpectOldImages(const fixture::RunUnit &unit, const Before &before);
// The patch's images in place (the boot partition's manifest kept with keepManifest).
void ExpectNewImages(const fixture::RunUnit &unit, const Before &before, bool keepManifest);
// The patch files in "/.qorv/patch" of the root partition, read through a mount of its own.
Files PatchFilesOnRoot(const fixture::RunUnit &unit);
// Payload decompressed, packages moved and patch files on the root
// partition; or none of it and the patch folder as it was.
void ExpectStaged(const fixture::RunUnit &unit, bool staged);

} // namespace runcheck

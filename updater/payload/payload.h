// Staging of the new release for the next system start, once the boot
// images are in place: the system payload on the data volume (decompressed
// or moved as it is), the packages that came with the patch, and on the
// system disk's root partition the four patch files a later system
// migration needs. Only the payload can fail the run.
#pragma once

#include <cstdint>

#include "version.h"

// In the patch folder (gszUpdaterPath).
#define UPDT_PAYLOAD_FILE "hda1.tgz"
#define UPDT_PACKAGES_FOLDER "packages"
// On the volume (gszVolumePath).
#define UPDT_PAYLOAD_TAR "QorvUpgrade.tar"
#define UPDT_PAYLOAD_MOVED "QorvUpgrade.tar.gz"
#define UPDT_PACKAGES_STAGED "QorvUpgradePackages"
// Present while a group install runs; it needs the storage tools of the
// new release before the system starts from it.
#define UPDT_GROUP_INSTALL_MARK "/tmp/lock.grinst"
// Below the root partition mounted at UPDT_ROOT_MOUNT. The new set is
// gathered in the ".new" folder and the old one kept as ".old" until the
// new one has taken its place.
#define UPDT_PATCH_FILE_FOLDER "/.qorv/patch"
#define UPDT_PATCH_FILE_NEW_SUFFIX ".new"
#define UPDT_PATCH_FILE_OLD_SUFFIX ".old"

enum : int {
    UPDT_ERR_PAYLOAD = 26,          // the payload could not be moved or extracted
    UPDT_PAYLOAD_PROGRESS_END = 70, // stage 'C' value once the payload is in place
};
// Room (KiB) a decompressed payload and its packages must leave free on the volume.
constexpr int64_t UPDT_PAYLOAD_SPARE_KIB = 10240;

// The whole step: payload, then packages and patch files (whose failures
// are only logged). 0, or UPDT_ERR_PAYLOAD after a failed payload, which
// has then left nothing of its own on the volume.
int UPDTStagePayload(const PatchVersionInfo *pPatch, int fForceDecompress);
// Puts "hda1.tgz" of the patch folder on the volume: decompressed into
// "QorvUpgrade.tar" with fForceDecompress or when the volume has room for
// the extracted payload and packages, else moved as "QorvUpgrade.tar.gz".
// A patch without payload passes. 0, or -1 after removing what was staged.
int UPDTPlacePayload(const PatchVersionInfo *pPatch, int fForceDecompress);
// Decompresses szPayload into szTar in a child running xz, reporting
// stage 'C' progress (0 to 70, against llExtractKiB) once a second while it
// runs. 0, or -1 when the child could not start or did not end with 0.
int UPDTDecompressPayload(const char *szPayload, const char *szTar, int64_t llExtractKiB);
// Writes stage 'C' 70 and moves the patch's "packages" folder to
// "QorvUpgradePackages" of the volume (an older one there is replaced).
// 0 (also without packages), or -1.
int UPDTMovePackages();
// Copies the patch files ("zImage", "rd.bin", "updater", "VERSION") into
// "/.qorv/patch" of the system disk's root partition, mounted at "/tmpRoot"
// for the time of the copy. The old set stays until the new one is
// complete. 0, or -1.
int UPDTCopyPatchFiles();

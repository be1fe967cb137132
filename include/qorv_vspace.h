// Virtual-space layers: block devices stacked on a space's own device (an
// SSD cache, a high-availability replica, a snapshot origin), each taking
// the device below it and offering a new one on top.
//
// The layers of every space live in the layer file "/tmp/vspace_layer.status",
// one key="value" line per space that carries a layer: the space's UUID,
// then "SPACE:<device>", the layers present bottom first, and
// "REFERENCE:<reference path>". Every process that reads or writes it holds
// the flock of "/tmp/vspace_layer.lock"; each change is copied to
// "/etc/space/vspace_layer.conf".
#pragma once

#include <cstddef>
#include <cstdio>

#include "qlib_szhash.h"
#include "qorv_space.h"

#define VSPACE_LAYER_FILE "/tmp/vspace_layer.status"
#define VSPACE_LAYER_LOCK_FILE "/tmp/vspace_layer.lock"
#define VSPACE_LAYER_ARCHIVE_FILE "/etc/space/vspace_layer.conf"

// Layer ids, single bits so that a set of layers is a mask.
enum : int {
    VSPACE_ID_FCACHE = 1,
    VSPACE_ID_SNAPSHOT_ORG = 2,
    VSPACE_ID_HA = 4,
    VSPACE_ID_ALL = 7,
    // The id of an item that is no layer ("SPACE", "REFERENCE", others).
    VSPACE_ID_NONE = -1,
};

// Item names of a line besides the layers' own.
#define VSPACE_ITEM_SPACE "SPACE"
#define VSPACE_ITEM_REFERENCE "REFERENCE"

// Size of the device buffer a layer's Create or Load fills.
enum : int { VSPACE_DEV_SIZE = 128 };

// Flags of VSPACE_CHANGE_ARG.uFlags.
enum : unsigned {
    VSPACE_CHANGE_REFERENCE = 0x1, // szNewReference is given
    VSPACE_CHANGE_RAID_UUID = 0x2, // szNewRaidUuid is given
};

// Argument records of the layer operations; the caller owns them and
// zero-fills them before use.
struct VSPACE_OP_ARG {
    const char *szDev; // a device path; for ConfSearch the space's UUID
    SPACE_INFO *pSpace;
    void *pConf; // the configuration entry ConfSearch found, or null
};
struct VSPACE_RESIZE_ARG {
    SPACE_INFO *pSpace;
    const char *szUnderDev; // the device below the layer
};
struct VSPACE_CHANGE_ARG {
    unsigned uFlags; // VSPACE_CHANGE_*
    SPACE_INFO *pSpace;
    const char *szOldRaidUuid;
    const char *szNewRaidUuid;
    const char *szNewReference;
};
struct VSPACE_MATCH_ARG {
    int nSpaceType; // the space's nType
    void *pFound;   // the entry ConfSearch found, or null
    int nAction;    // the layer action asked for
    int blCreate;   // 1 when the action is the creation, in the can-do check
};

// One layer implementation: a row of the layer table. A null slot means
// the layer lacks that operation. Results below 0 are failures.
struct VSPACE_IMPL {
    int nId;
    const char *szName;
    // The new layer's device goes into szDev (cbDev bytes).
    int (*Create)(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev);
    int (*Delete)(VSPACE_OP_ARG *pArg);
    int (*Load)(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev);
    int (*UnLoad)(VSPACE_OP_ARG *pArg);
    int (*Change)(VSPACE_CHANGE_ARG *pArg);
    int (*Resize)(VSPACE_RESIZE_ARG *pArg);
    // 0 when alive, *pblAlive set to 1.
    int (*Status)(VSPACE_OP_ARG *pArg, int *pblAlive);
    int (*Init)(int nKind);
    // Non-zero when the layer fits the space and action.
    int (*Match)(VSPACE_MATCH_ARG *pArg);
    // Non-zero when this system can run the layer at all.
    int (*Support)();
    // 1 with the entry of the space's UUID (pArg->szDev) in *ppFound, else 0.
    int (*ConfSearch)(VSPACE_OP_ARG *pArg, void **ppFound);
    // The layer's whole configuration, owned by the layer, or null.
    void *(*ConfGet)();
    void (*ConfFree)(void *pConf);
};

// The layer table in stack order, bottom first (FCACHE, HA, SNAPSHOT_ORG),
// ended by a row whose id is 0.
extern const VSPACE_IMPL gVSpaceImplTable[];

// One item of a line, a node of a chain in line order. The caller frees
// each node and its two strings with free().
struct VSPACE_LAYER_ENTRY {
    int nId; // the layer's id, VSPACE_ID_NONE for any other name
    char *szName;
    char *szValue;
    VSPACE_LAYER_ENTRY *pNext;
};

// Which line to read: by the space's UUID (preferred when both are set) or
// by its SPACE device.
struct VSPACE_LAYER_KEY {
    const char *szUuid;
    const char *szSpacePath;
};
// Which line to look in: by its REFERENCE (when set) or by its SPACE.
struct VSPACE_PATH_KEY {
    const char *szReference;
    const char *szSpacePath;
};

// Lock, open, close, archive.
// Takes the lock file with flock operation nOp (LOCK_SH or LOCK_EX),
// retrying every 50 ms for about 10 seconds. 0 with the locked file in
// *ppLock, or -1 (0x0D00 for bad arguments; a busy lock sets no code).
int QORVVirtualSpaceLayerLock(int nOp, FILE **ppLock);
// Releases and closes a lock taken by QORVVirtualSpaceLayerLock and sets
// the handle to null; a null handle does nothing.
void QORVVirtualSpaceLayerUnlock(FILE **ppLock);
// Takes the lock exclusively and opens the layer file with szMode. The
// stream, or null (0x0900 when the file cannot be opened; the lock is
// released).
FILE *QORVVirtualSpaceLayerOpen(FILE **ppLock, const char *szMode);
// Closes the stream, archives the layer file when the stream was open for
// writing, and releases the lock. 0, or -1 when the close or the archive
// failed.
int QORVVirtualSpaceLayerClose(FILE *fp, FILE **ppLock);
// Copies the layer file to its archive. 0, or -1 when the copy did not run
// to an exit.
int QORVVirtualSpaceLayerArchive();

// Reading and parsing.
// Reads the line of one space from szFile (under the shared lock) into the
// hash (added to what it holds) and/or a new chain in *ppEntry. 0, or -1
// (0x2000: no file or no line for the space).
int QORVVirtualSpaceLayerGet(const char *szFile, const VSPACE_LAYER_KEY *pKey, PQLIBSZHASH *ppsh,
                             VSPACE_LAYER_ENTRY **ppEntry);
// Parses a line's value ("NAME:device,..."; empty items skipped) into the
// hash and/or a new chain in *ppEntry. The text is not changed. 0, or -1
// at the first item without ':' (the items before it stay in the hash).
int QORVVirtualSpaceLayerEntryParse(const char *szValue, PQLIBSZHASH *ppsh, VSPACE_LAYER_ENTRY **ppEntry);
// Parses one item "NAME:device" (split at its first ':'), setting it in the
// hash when given and appending it to the chain (*ppHead, *ppTail) when
// ppHead is given. 0, or -1.
int VSpaceLayerItemParse(const char *szItem, PQLIBSZHASH *ppsh, VSPACE_LAYER_ENTRY **ppTail,
                         VSPACE_LAYER_ENTRY **ppHead);
// The value of a line for a layer hash: SPACE, the layers in table order,
// REFERENCE; other keys dropped. A new heap string (free() it), or null for
// an empty hash or on failure.
char *QORVVirtualSpaceLayerEntryToStr(PQLIBSZHASH psh);

// Writing.
// Empties the hash and sets SPACE to the space's szPath and REFERENCE to
// its szReference. 0, or -1.
int QORVVirtualSpaceLayerInit(const SPACE_INFO *pSpace, PQLIBSZHASH *ppsh);
// Stores the space's line, or removes it when the hash holds only SPACE
// and REFERENCE; then archives. 0, or -1.
int QORVVirtualSpaceLayerSet(const char *szUuid, PQLIBSZHASH psh);
// Removes one space's line, or the whole file when szUuid is null; archives
// when blArchive is set. 0 (also without a layer file), or -1.
int QORVVirtualSpaceLayerDelete(const char *szUuid, int blArchive);

// Look-ups.
// The device of layer nId of the space whose REFERENCE (or SPACE) equals
// the key. 0, or -1 (0x2000: the space has no such layer; 0x0600: no line
// for the space).
int QORVVirtualSpaceLayerPathGet(int nId, const VSPACE_PATH_KEY *pKey, char *szBuf, int cbBuf);
// The SPACE device of the line in which any item's value is szDev. 0, or
// -1 (0x0600: no such line).
int QORVVirtualSpaceLayerSpacepathGet(const char *szDev, char *szBuf, int cbBuf);
// The mask of the layers present on the space (0 for none). 0, or -1.
int QORVVirtualSpaceLayerNumGet(SPACE_INFO *pSpace, int *pnMask);
// The space's UUID (a heap string for the caller when pszUuid is given) and
// its layer hash (emptied or allocated; SPACE and REFERENCE only when the
// space has no line). 0, or -1.
int QORVVirtualSpaceCommonInputGet(SPACE_INFO *pSpace, char **pszUuid, PQLIBSZHASH *ppsh);
// Frees what QORVVirtualSpaceCommonInputGet handed out; either may be null.
void QORVVirtualSpaceCommonInputFree(char *szUuid, PQLIBSZHASH psh);
// Fills szTopDevice and szSnapOrigin of the space from the layer file
// (both empty when it has no line). 0 (also for a null space), or -1.
int QORVVirtualSpaceInfoCheck(SPACE_INFO *pSpace);

// Helpers over one space's layer hash.
// The name of layer nId, or null.
const char *VSpaceOpNameGet(int nId);
// 0 with the device of layer nId copied, -1 when the hash lacks it.
int VSpaceOpLayerPathGet(PQLIBSZHASH psh, int nId, char *szBuf, int cbBuf);
// 0 with the device of the highest layer present, -1 when none is.
int VSpaceOpTopPathGet(PQLIBSZHASH psh, char *szBuf, int cbBuf);
// Fills szTopDevice and szSnapOrigin from the hash; a field whose layer is
// absent is left as it was. 0.
int VSpaceOpPathsFill(PQLIBSZHASH psh, SPACE_INFO *pSpace);

// Layer operations: putting a layer on a space, taking it off, and the
// can-do check. Layers are driven only through the table's slots; before a
// layer is created or deleted the layers above it are unloaded, and loaded
// again afterwards, bottom up, each on the device the one below offers.

// Actions of the can-do check.
enum : int {
    VSPACE_ACTION_CREATE = 0,
    VSPACE_ACTION_DELETE = 1,
    VSPACE_ACTION_LOAD = 2,
    VSPACE_ACTION_PRESENT = 4, // allowed only when the layer is there
    VSPACE_ACTION_RESIZE = 10, // flag: a layer present cannot follow a resize
    VSPACE_ACTION_MAX = 11,
};

// What an empty Create or Change slot counts as.
enum : int { VSPACE_SLOT_EMPTY = -99 };

// Modes of VSpaceOpUnloadAbove: the working device it hands out.
enum : int {
    VSPACE_UNLOAD_UNDER = 1, // the device below the given layer
    VSPACE_UNLOAD_OWN = 2,   // the given layer's own device
};

// Puts layer nId on the space (with the configuration entry, or the one the
// layer's configuration holds for the space); the final top device goes to
// szTop when given. 0, or -1 (0x0D00, 0x8100, or the can-do refusal).
int QORVVirtualSpaceCreate(SPACE_INFO *pSpace, int nId, void *pConf, char *szTop, int cbTop);
// Takes layer nId off the space; the final top device goes to szTop. 0 or -1.
int QORVVirtualSpaceDelete(SPACE_INFO *pSpace, int nId, char *szTop, int cbTop);
// Deletes every layer of the space, top down, and its line; the space's own
// device goes to szBuf. Stops at the first layer that cannot be deleted and
// keeps the line. 0 or -1.
int QORVVirtualSpaceDeleteAll(SPACE_INFO *pSpace, char *szBuf, int cbBuf);
// 1 when the action is allowed on the space for layer nId (0 and 7 skip the
// layer's own checks), 0 when refused (the error record says why), -1 for a
// null space. *pnFlag is written as the action's rule says, when given.
int QORVVirtualSpaceCanDo(SPACE_INFO *pSpace, int nAction, int nId, int *pnFlag);

// The steps the operations above are built from. Output buffers are
// written only when their size is 1 or more.
// The row of layer nId, or null (logged).
const VSPACE_IMPL *VSpaceOpFind(int nId);
// The layer's whole configuration, or null.
void *VSpaceOpConfGet(int nId);
// The entry of the space (pArg: {UUID, space, configuration}), or null.
void *VSpaceOpConfSearch(int nId, VSPACE_OP_ARG *pArg);
// Frees a configuration of VSpaceOpConfGet; null does nothing.
void VSpaceOpConfFree(int nId, void *pConf);
// 1 when every layer of the mask has a Resize slot, else 0.
int VSpaceOpCanResize(int nMask);
// The device below layer nId: the first lower layer present, else SPACE.
int VSpaceOpUnderPathGet(int nId, PQLIBSZHASH psh, char *szBuf, int cbBuf);
// Create or Load one layer on szUnder; the hash gains the layer, its SPACE
// and REFERENCE, and the new device goes to szBuf.
int VSpaceOpCreate(int nId, const char *szUnder, SPACE_INFO *pSpace, void *pConf, PQLIBSZHASH *ppsh, char *szBuf,
                   int cbBuf);
int VSpaceOpLoad(int nId, SPACE_INFO *pSpace, const char *szUnder, void *pConf, PQLIBSZHASH *ppsh, char *szBuf,
                 int cbBuf);
// Delete or UnLoad the layer whose device is szDev; the hash loses it and
// the device below it goes to szBuf (after a failed delete: szDev).
int VSpaceOpDelete(int nId, const char *szDev, SPACE_INFO *pSpace, PQLIBSZHASH *ppsh, char *szBuf, int cbBuf);
int VSpaceOpUnload(int nId, const char *szDev, SPACE_INFO *pSpace, PQLIBSZHASH *ppsh, char *szBuf, int cbBuf);
// Unloads the layers above layer nId (the hash is not changed) and hands
// out the working device of the mode (VSPACE_UNLOAD_*): the space's path
// when the layer is absent.
int VSpaceOpUnloadAbove(const char *szUuid, SPACE_INFO *pSpace, int nId, PQLIBSZHASH psh, int nMode, char *szBuf,
                        int cbBuf);
// Loads the layers of the hash above layer nId again, starting on szDev;
// the new top device goes to szBuf.
int VSpaceOpReloadAbove(int nId, const char *szDev, const char *szUuid, SPACE_INFO *pSpace, PQLIBSZHASH psh,
                        char *szBuf, int cbBuf);
// Loads the layer of the row on szDev when it fits the space, else creates
// it; the hash gains its device.
int VSpaceOpLoadOrCreate(const VSPACE_IMPL *pImpl, const char *szDev, SPACE_INFO *pSpace, const char *szUuid,
                         void *pConf, PQLIBSZHASH *ppsh, char *szBuf, int cbBuf);
// Unloads every layer present, top down; *pnMask gets the layers unloaded
// and szBuf the space's device.
int VSpaceOpUnloadAll(SPACE_INFO *pSpace, PQLIBSZHASH *ppsh, char *szBuf, int cbBuf, int *pnMask);
// Resizes the layers of the mask bottom up; the top device goes to szBuf.
int VSpaceOpResize(SPACE_INFO *pSpace, int nMask, PQLIBSZHASH psh, char *szBuf, int cbBuf);
// Hands a change of the space's reference path or RAID UUID to every layer
// of the mask, bottom up. 0, or -1 when a layer's Change failed (every
// layer is still asked).
int VSpaceOpChange(SPACE_INFO *pSpace, unsigned uFlags, const char *szNewReference, const char *szOldRaidUuid,
                   const char *szNewRaidUuid, int nMask);

// What the layer-file operations share inside: guards for the lock, the
// hash and the list they hold, the table look-up by name, the value of a
// line read whole, and the walk over every line of the layer file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_vspace.h"

namespace vspace
{

// Codes of the whole-file look-ups: the layer file cannot be read, no line
// matched.
constexpr int kErrFileUnreadable = 0x8100;
constexpr int kErrNoLine = ERR_NO_DEVICE;

// Releases the layer lock it holds when it goes out of scope.
struct LockGuard {
    FILE *fp = nullptr;
    LockGuard() = default;
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;
    ~LockGuard() { QORVVirtualSpaceLayerUnlock(&fp); }
};

// Frees the hash or list it holds when it goes out of scope.
struct Hash {
    PQLIBSZHASH p;
    explicit Hash(PQLIBSZHASH psh) : p(psh) {}
    Hash(const Hash &) = delete;
    Hash &operator=(const Hash &) = delete;
    ~Hash() { QLIBCSzHashFree(p); }
    PQLIBSZHASH release()
    {
        PQLIBSZHASH psh = p;
        p = nullptr;
        return psh;
    }
};
struct List {
    PQLIBSZLIST p;
    explicit List(PQLIBSZLIST psl) : p(psl) {}
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    ~List() { QLIBCSzListFree(p); }
};

// The table row of a layer name, or null for any other name.
const VSPACE_IMPL *ImplByName(std::string_view name);
// The table row of a layer id, or null.
const VSPACE_IMPL *ImplById(int nId);

// Frees a chain of entries with their strings.
void EntryListFree(VSPACE_LAYER_ENTRY *pList);

// The value of a layer-file line as the whole-file readers take it: what
// follows the first '=' without the opening and the closing double quote
// and the line feed, each cut only where it is there. Nothing for a line
// without '='.
std::optional<std::string> LineValue(std::string_view line);

// Opens the layer file under the exclusive lock and calls visit for each
// line that has a value, with the value and whether it parsed (into psh,
// emptied before each line), until visit answers Stop. 0 once the walk
// ended, -1 with 0x0200 (no hash) or 0x8100 (the file cannot be opened).
enum class Walk { Next, Stop };
using LineVisitor = std::function<Walk(const std::string &value, PQLIBSZHASH psh, bool blParsed)>;
int WalkLines(const LineVisitor &visit);

// A device or reference stored in a layer line must not carry the line's
// own delimiters: a line feed or carriage return (a new line), a double
// quote (the end of the value) or a ',' (a new item), any of which would
// let it forge a line or a layer that the look-ups then believe. True when
// the text holds none of them.
bool ItemValueFits(std::string_view text);
// Refuses (0x0D00, logged) a layer hash whose SPACE, layer or REFERENCE
// item would not fit its line; 0 or -1.
int RequireItemsFit(PQLIBSZHASH psh);

} // namespace vspace

namespace vspace
{

// Copies a device into a caller's buffer of cbBuf bytes, cut to fit; a
// size below 1 writes nothing.
void DevOut(const char *szDev, char *szBuf, int cbBuf);

// Holds a layer configuration of VSpaceOpConfGet and frees it through the
// layer's ConfFree when it goes out of scope.
struct Conf {
    int nId;
    void *p;
    Conf(int id, void *pConf) : nId(id), p(pConf) {}
    Conf(const Conf &) = delete;
    Conf &operator=(const Conf &) = delete;
    ~Conf() { VSpaceOpConfFree(nId, p); }
};

// Reads what an operation on the layers of a space starts from: the space's
// uuid and its layer hash, both the caller's to free. 0, or -1 (logged) with
// the code of the failed read, or 0x0200 for no space.
int SpaceInputGet(SPACE_INFO *pSpace, char **pszUuid, PQLIBSZHASH *ppsh);

// The space's uuid and layer hash while a layer is put on or taken off.
struct LayerChange {
    MallocText uuid;
    Hash hash{nullptr};
};

// The steps before a layer is put on or taken off a space: its uuid and
// layer hash are read, the action (VSPACE_ACTION_*) is checked against the
// layers the space has, and the layers above the layer's place are taken
// down, the working device of the unload mode (VSPACE_UNLOAD_*) going into
// szDev. 0, or -1 with the error record set.
int LayerChangeBegin(SPACE_INFO *pSpace, int nId, int nAction, int nUnload, LayerChange *pChange,
                     char (&szDev)[VSPACE_DEV_SIZE]);

} // namespace vspace

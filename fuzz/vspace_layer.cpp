// Fuzz target for the layer file's readers and writer. The first byte
// picks the check:
//   0  one line value through the item parser: the chain and the hash agree
//      item by item, ids follow the names, nothing leaks;
//   1  one line through the whole-file value extraction, held against a
//      plain model of its rule (after the first '=', one opening quote, one
//      line feed and then one closing quote cut where they are);
//   2  a layer hash built from the bytes (layer names, SPACE, REFERENCE;
//      values without ','): parsing the written line gives the hash back;
//   3  the bytes as the layer file, read by space device and through the
//      whole-file look-ups.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "../lib/storage/vspace/qorv_vspace_int.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_vspace.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "vspace_layer: %s\n", what);
        abort();
    }
}

// The items are gathered into an ordered map, so two hashes compare equal whatever order their
// keys are enumerated in.
std::map<std::string, std::string> Items(PQLIBSZHASH psh)
{
    std::map<std::string, std::string> items;
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    Check(psl && QLIBCSzHashEnumKey(psh, &psl) >= 0, "keys listed");
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        const char *szKey = QLIBCSzListGet(psl, static_cast<int>(i));
        items[szKey] = QLIBCSzHashGetValue(psh, szKey);
    }
    QLIBCSzListFree(psl);
    return items;
}

int IdOf(const std::string &name)
{
    // The table ends at the entry whose nId is 0. A name not in it maps to VSPACE_ID_NONE.
    for (const VSPACE_IMPL *p = gVSpaceImplTable; p->nId != 0; ++p) {
        if (name == p->szName) {
            return p->nId;
        }
    }
    return VSPACE_ID_NONE;
}

void ParseLine(const std::string &text)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
    VSPACE_LAYER_ENTRY *pChain = nullptr;
    // The same text is parsed once into a hash and once into a chain, and the two must agree on
    // the result code and the items.
    int retHash = QORVVirtualSpaceLayerEntryParse(text.c_str(), &psh, nullptr);
    int retChain = QORVVirtualSpaceLayerEntryParse(text.c_str(), nullptr, &pChain);
    Check(retHash == retChain, "hash and chain parses agree");
    std::map<std::string, std::string> fromChain;
    size_t cItems = 0;
    // Every node, name and value is freed here, so a leak report can only come from what the
    // parser itself holds.
    while (pChain) {
        VSPACE_LAYER_ENTRY *pNext = pChain->pNext;
        Check(pChain->szName && pChain->szValue, "entry strings");
        Check(strchr(pChain->szName, ':') == nullptr && strchr(pChain->szName, ',') == nullptr, "entry name");
        Check(strchr(pChain->szValue, ',') == nullptr, "entry value holds no ','");
        Check(pChain->nId == IdOf(pChain->szName), "entry id follows its name");
        fromChain[pChain->szName] = pChain->szValue; // a later item wins, as in the hash
        ++cItems;
        free(pChain->szName);
        free(pChain->szValue);
        free(pChain);
        pChain = pNext;
    }
    if (retChain == 0) {
        Check(fromChain == Items(psh), "chain and hash hold the same items");
        // The bound scales with the text's length; for example, a 5-byte text allows at most 3
        // items.
        Check(cItems <= text.size() / 2 + 1, "no more items than the text holds");
    } else {
        // A failed parse must return exactly -1 and hand out no entries at all.
        Check(retChain == -1 && cItems == 0, "a failed parse hands out no chain");
    }
    QLIBCSzHashFree(psh);
}

// After the first '=', one leading quote, then one trailing line feed, then one trailing quote are
// dropped in that order. "K=\"v\"\n" gives "v", but "K=\"v\n\"" gives "v\n". No '=' gives no
// value, and "K=" gives "".
std::optional<std::string> LineValueModel(const std::string &line)
{
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
        return std::nullopt;
    }
    std::string value = line.substr(eq + 1);
    if (!value.empty() && value[0] == '"') {
        value.erase(0, 1);
    }
    if (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    if (!value.empty() && value.back() == '"') {
        value.pop_back();
    }
    return value;
}

void ExtractValue(const std::string &line)
{
    std::optional<std::string> value = vspace::LineValue(line);
    Check(value == LineValueModel(line), "line value follows the model");
    if (value) {
        // At least the '=' is cut off, so any value must be shorter than its line.
        Check(value->size() < line.size(), "the value is shorter than its line");
    }
}

void RoundTrip(const uint8_t *data, size_t size)
{
    static const char *const kNames[] = {VSPACE_ITEM_SPACE, "FCACHE", "HA", "SNAPSHOT_ORG", VSPACE_ITEM_REFERENCE};
    PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
    std::map<std::string, std::string> wanted;
    size_t pos = 0;
    while (pos < size) {
        // Each item takes a name byte (mod 5), a length byte (mod 40), then up to that many value
        // bytes with ',' and NUL dropped. The bytes {0, 3, 'a', ',', 'b'} set SPACE to "ab". A
        // name byte at the very end gives an empty value.
        const char *szName = kNames[data[pos++] % 5];
        size_t cch = pos < size ? data[pos++] % 40 : 0;
        std::string value;
        for (; cch > 0 && pos < size; --cch, ++pos) {
            char c = static_cast<char>(data[pos]);
            if (c != ',' && c != '\0') {
                value += c;
            }
        }
        Check(QLIBCSzHashSetValue(&psh, szName, value.c_str()) >= 0, "hash takes the item");
        // A repeated name overwrites its value in both the hash and the map, so they stay equal.
        wanted[szName] = value;
    }
    char *szLine = QORVVirtualSpaceLayerEntryToStr(psh);
    if (wanted.empty()) {
        Check(szLine == nullptr, "an empty hash writes nothing");
    } else {
        Check(szLine != nullptr, "a line is written");
        PQLIBSZHASH pshBack = QLIBCSzHashAlloc(512);
        Check(QORVVirtualSpaceLayerEntryParse(szLine, &pshBack, nullptr) == 0, "the written line parses");
        Check(Items(pshBack) == wanted, "parse(write(h)) == h");
        QLIBCSzHashFree(pshBack);
    }
    free(szLine);
    QLIBCSzHashFree(psh);
}

void ReadFile(const std::string &text)
{
    // The real layer-file path is used. If it cannot be written in full, the run checks nothing.
    FILE *fp = fopen(VSPACE_LAYER_FILE, "we");
    if (!fp) {
        return;
    }
    bool written = fwrite(text.data(), 1, text.size(), fp) == text.size();
    if (fclose(fp) != 0 || !written) {
        return;
    }
    char szBuf[128];
    if (QORVVirtualSpaceLayerSpacepathGet("/dev/mapper/cachedev_0", szBuf, sizeof(szBuf)) == 0) {
        Check(memchr(szBuf, '\0', sizeof(szBuf)) != nullptr, "space path terminated");
    }
    VSPACE_PATH_KEY pathKey = {"/volume1", nullptr};
    if (QORVVirtualSpaceLayerPathGet(VSPACE_ID_FCACHE, &pathKey, szBuf, sizeof(szBuf)) == 0) {
        Check(memchr(szBuf, '\0', sizeof(szBuf)) != nullptr, "layer path terminated");
    }
    PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
    // This look-up is by space device, so a line it finds must carry a SPACE item.
    VSPACE_LAYER_KEY key = {nullptr, "/dev/md2"};
    if (QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &key, &psh, nullptr) == 0) {
        const char *szSpace = QLIBCSzHashGetValue(psh, VSPACE_ITEM_SPACE);
        Check(szSpace != nullptr, "a line found by space device has SPACE");
    }
    QLIBCSzHashFree(psh);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    // The first byte picks the check (mod 4). Mode 0 cuts the text at its first NUL, while modes 1
    // and 3 keep embedded NULs, and mode 2 reads the raw bytes itself.
    switch (data[0] % 4) {
    case 0:
        ParseLine(text.substr(0, text.find('\0')));
        break;
    case 1:
        ExtractValue(text);
        break;
    case 2:
        RoundTrip(data + 1, size - 1);
        break;
    default:
        ReadFile(text);
        break;
    }
    return 0;
}

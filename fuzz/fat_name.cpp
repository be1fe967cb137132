// The FAT name rule against a model: only the last component changes, each
// reserved byte becomes '-', nothing else moves, and a result that does not
// fit the buffer is refused rather than cut.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_copy.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

// The rule written out plainly.
bool Model(const std::string &in, std::string &out)
{
    if (in.empty() || in[0] != '/' || in == "/") {
        return false;
    }
    std::string path = in;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    for (char &c : name) {
        switch (c) {
        case '\n':
        case '\r':
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            c = '-';
            break;
        default:
            break;
        }
    }
    out = folder + "/" + name;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    int cbBuf = 1 + data[0] * 4;
    std::string in(reinterpret_cast<const char *>(data) + 1, size - 1);
    in = in.substr(0, in.find('\0'));
    char *buf = static_cast<char *>(malloc(static_cast<size_t>(cbBuf)));
    int ret = QORVCopyStrReplaceFATReservedChar(in.c_str(), buf, cbBuf);
    std::string want;
    bool valid = Model(in, want);
    if (!valid) {
        Check(ret == -1 && QLIBCErrGet() == ERR_BAD_PARAMETER, "bad path accepted");
    } else if (want.size() >= static_cast<size_t>(cbBuf)) {
        Check(ret == -1 && QLIBCErrGet() == ERR_COPY_NAME_LONG, "result cut instead of refused");
    } else {
        Check(ret == 0, "good path refused");
        Check(want == buf, "result differs from the model");
    }
    free(buf);
    return 0;
}

// Feeds arbitrary text to the dotted IPv4 splitter and the address test: a
// whole text has exactly three dots, and an address the test accepts reads
// back the same from its plain decimal form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "qorv_net.h"

namespace
{

void Require(bool blCondition)
{
    if (!blCondition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str(); // up to the first NUL, as a caller's C string
    int values[4] = {0, 0, 0, 0};
    int parts = QORVNetSepIP(text.c_str(), values);
    Require(parts >= 0 && parts <= 4);
    size_t dots = 0;
    for (char c : text) {
        dots += c == '.';
    }
    Require(parts < 4 || dots == 3);

    if (QORVNetIsIPAddr(text.c_str()) == 1) {
        Require(parts == 4);
        Require(values[0] >= 1 && values[0] <= 223 && values[0] != 127);
        char szPlain[32];
        snprintf(szPlain, sizeof(szPlain), "%d.%d.%d.%d", values[0], values[1], values[2], values[3]);
        int again[4] = {0, 0, 0, 0};
        Require(QORVNetSepIP(szPlain, again) == 4);
        for (int i = 0; i < 4; ++i) {
            Require(again[i] == values[i] && values[i] >= 0 && values[i] <= 255);
        }
    }
    return 0;
}

// Fuzz target for the process-list line rule of the process lookup and
// the shell escaping of an argument. A line that names a program always
// holds the name as text (the rule only narrows the plain-text search);
// an escaped text is exactly a backslash before every byte, and a buffer
// one byte short is never written past.
//
// Input: a program name, a NUL byte, a process-list line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "../lib/core/proc/qlib_proc_int.h"
#include "qlib_proc.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "ps_line: %s\n", what);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view input(reinterpret_cast<const char *>(data), size);
    size_t nul = input.find('\0');
    std::string name(input.substr(0, nul));
    std::string line(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

    if (ProcILineRunsProgram(line, name)) {
        Check(!name.empty(), "an empty name matched");
        Check(line.find(name) != std::string::npos, "a line without the name matched");
    }

    std::string text = name.substr(0, name.find('\0'));
    size_t cbNeed = 2 * text.size() + 1;
    char *buf = static_cast<char *>(malloc(cbNeed));
    Check(QLIBCProcArgEscape(text.c_str(), buf, cbNeed) == 0, "escaping into 2n+1 bytes failed");
    std::string expected;
    for (char c : text) {
        expected += '\\';
        expected += c;
    }
    Check(expected == buf, "escaped text differs");
    if (cbNeed > 1) {
        Check(QLIBCProcArgEscape(text.c_str(), buf, cbNeed - 1) == -1, "a short buffer was accepted");
        Check(strlen(buf) % 2 == 0, "a short buffer holds half a pair");
    }
    free(buf);
    return 0;
}

// Shared steps of the AFP functions.
#include "qorv_afp_int.h"

#include <string>
#include <string_view>
#include <vector>

#include "qorv_afp.h"

int AfpIConfLineTransports(const char *pLine, size_t cbLine)
{
    // The line is cut at AFP_CONF_LINE_MAX bytes, then at the first NUL, then just after the first
    // line feed. Only the first line is split.
    std::string_view line(pLine, cbLine < AFP_CONF_LINE_MAX ? cbLine : AFP_CONF_LINE_MAX);
    line = line.substr(0, line.find('\0'));
    line = line.substr(0, line.find('\n') == std::string_view::npos ? line.size() : line.find('\n') + 1);
    std::vector<std::string_view> fields;
    size_t pos = 0;
    // For example, "afpd -tcp -ddp\n" gives the fields "afpd", "-tcp" and "-ddp", so the result is
    // QORV_AFP_TCP | QORV_AFP_DDP. "afpd -notcp -ddp" gives only QORV_AFP_DDP.
    while (fields.size() < 3) {
        pos = line.find_first_not_of(" \t\n", pos);
        if (pos == std::string_view::npos) {
            break;
        }
        size_t end = line.find_first_of(" \t\n", pos);
        fields.push_back(line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        // A last field that runs to the end leaves pos at npos, and the next search then returns
        // npos and ends the loop.
        pos = end;
    }
    if (fields.size() < 3) {
        return -1;
    }
    return (fields[1] == "-tcp" ? QORV_AFP_TCP : 0) | (fields[2] == "-ddp" ? QORV_AFP_DDP : 0);
}

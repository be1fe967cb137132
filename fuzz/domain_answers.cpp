// Fuzz target for the readers of the domain tools' answers: the stored
// join account line, the SID line, node-status lines, the workgroup file
// and a name-by-SID line, and the plain-name check every answer passes
// before it is written into a configuration file. A parsed part is always
// a piece of its input; an accepted name holds no byte that could start a
// line, section or key of its own.
//
// Input: any text, given to every reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../lib/accounts/qorv_domain_tools_int.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "domain_answers: %s\n", what);
        abort();
    }
}

bool Within(const std::string &part, const std::string &text)
{
    return part.empty() || text.find(part) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);

    accounts::AuthUser au = accounts::ParseAuthUser(text);
    Check(Within(au.domain, text) && Within(au.user, text) && Within(au.password, text), "auth part not in input");
    Check(au.domain.find('\\') == std::string::npos, "domain holds the separator");
    Check(au.domain.find('\n') == std::string::npos && au.password.find('\n') == std::string::npos,
          "auth part crosses a line");
    Check(au.hasUser || !au.hasPassword, "password without user");

    std::string sid;
    if (accounts::ParseSidLine(text, &sid)) {
        Check(Within(sid, text) && sid.find('\n') == std::string::npos, "bad SID");
    }

    std::string group;
    if (accounts::ParseNmbGroup(text, &group)) {
        Check(Within(group, text), "group not in input");
        Check(group != "INet~Services", "skipped name returned");
        Check(group.find_first_of(" \t\n") == std::string::npos, "group holds a blank");
    }

    std::string name;
    int why = 0;
    if (accounts::ParseWorkgroupFile(text, &name, &why) == 0) {
        Check(!name.empty() && Within(name, text) && name.find('\n') == std::string::npos, "bad workgroup");
    } else {
        Check(why >= 1 && why <= 3, "no reason");
    }

    std::string sidName = accounts::ParseSidName(text);
    Check(Within(sidName, text) && sidName.find('\n') == std::string::npos, "bad SID name");

    if (accounts::PlainName(text)) {
        for (unsigned char c : text) {
            Check(c >= 0x20 && c != 0x7F && c != '[' && c != ']' && c != '=' && c != '{' && c != '}',
                  "plain name with a structural byte");
        }
    }
    for (const std::string &target : accounts::ServerTargets(text)) {
        Check(target.find_first_of(":,*\n") == std::string::npos, "target not cut");
    }
    return 0;
}

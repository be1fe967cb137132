// Feeds arbitrary text to the line readers of the network family, checked
// against plain models of their rules: the "pap-secrets" reader (also
// through the whole PPPoE settings reader), the NetBIOS tool's answer
// lines, and the bonding driver's mode and partner lines.
//
// Input: a name (the user or host asked for), a NUL byte, then the text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "../lib/system/net/qorv_net_int.h"
#include "qorv_net.h"

namespace
{

// Aborts with the broken rule's name, so the fuzzer keeps the input as a crash and the message
// tells which rule failed.
void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "net_lines: %s\n", what);
        abort();
    }
}

// substr clamps to the text, so a text shorter than the prefix just compares unequal: "802"
// against "802.3ad 4" is false, not an error.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

void CheckSecretsLine(std::string_view line)
{
    std::string user, password;
    bool found = qnet::PapSecretsLine(line, &user, &password);
    // The model takes only the first 511 bytes, then up to a NUL. A 600-byte line whose only '*'
    // sits at offset 550 must be refused, and so must "a\0*".
    std::string_view seen = line.substr(0, std::min<size_t>(line.size(), 511));
    seen = seen.substr(0, seen.find('\0'));
    Check(found == (!seen.empty() && seen[0] != '#' && seen.find('*') != std::string_view::npos),
          "a secrets line was taken or refused against the rule");
    if (found) {
        Check(user.size() <= 255 && password.size() <= 31, "a secrets field is longer than its record");
        Check(user.find('\0') == std::string::npos && password.find('\0') == std::string::npos,
              "a secrets field holds a NUL");
    }
}

void CheckNetBiosLine(std::string_view line, const std::string &host)
{
    std::string addr;
    if (!qnet::NmbLookupAddress(line, host, &addr)) {
        return;
    }
    // An accepted answer needs a non-empty host followed by '<' somewhere in the line. Its address
    // must be IPv4 text of at most 19 characters and must be the line's first word after spaces
    // and tabs.
    Check(!host.empty() && line.find(host + "<") != std::string_view::npos, "an answer without the host");
    Check(addr.size() <= 19 && checkDNSIp(addr.c_str()) && NetIAddrFamilyGet(addr.c_str()) == 2,
          "an answer that is no IPv4 address text");
    size_t start = line.find_first_not_of(" \t");
    Check(start != std::string_view::npos && line.substr(start, addr.size()) == addr, "not the first word");
}

void CheckBondingLine(std::string_view line)
{
    int mode = qnet::BondModeOfLine(line);
    // The three mode prefixes cannot overlap, so the order of the tests does not matter; any other
    // line, "802.3ad" alone included, must read as no mode.
    int expected = StartsWith(line, "802.3ad 4")         ? QORV_BOND_8023AD
                   : StartsWith(line, "balance-alb 6")   ? QORV_BOND_BALANCE_ALB
                   : StartsWith(line, "active-backup 1") ? QORV_BOND_ACTIVE_BACKUP
                                                         : QORV_BOND_NONE;
    Check(mode == expected, "a mode line read against the rule");

    bool bPartner = false;
    bool isLine = qnet::BondPartnerLine(line, &bPartner);
    Check(isLine == StartsWith(line, "\tPartner Mac Address: "), "a partner line told against the rule");
    if (isLine) {
        // The model's value is the text after the prefix up to the first line end, with leading
        // blanks dropped. Nothing or a zero address means no partner, so " 00:00:00:00:00:00\n"
        // gives false.
        std::string value(line.substr(strlen("\tPartner Mac Address: ")));
        value = value.substr(0, value.find('\n'));
        value.erase(0, value.find_first_not_of(" \t\r\n") == std::string::npos ? value.size()
                                                                               : value.find_first_not_of(" \t\r\n"));
        Check(bPartner == (!value.empty() && value != "00:00:00:00:00:00"), "a partner told against the rule");
    }
}

// The whole reader over the text as "pap-secrets", the name as "USER".
void CheckSecretsFile(const std::string &user, const std::string &text)
{
    // Runs only where the sandbox marker exists, since it overwrites files under /etc/ppp; the
    // static looks once per process. A name with a line end is skipped because it would split the
    // USER= line.
    static bool inSandbox = access("/run/sandbox/active", F_OK) == 0;
    if (!inSandbox || user.find_first_of("\n\r") != std::string::npos) {
        return;
    }
    FILE *fp = fopen("/etc/ppp/pppoe.conf", "w");
    if (!fp) {
        // A missing /etc/ppp makes the first open fail, so the folder is made and the open is
        // tried once more.
        mkdir("/etc/ppp", 0755);
        fp = fopen("/etc/ppp/pppoe.conf", "w");
    }
    if (!fp) {
        return;
    }
    fprintf(fp, "ETH=eth0\nUSER=%s\n", user.c_str());
    fclose(fp);
    fp = fopen("/etc/ppp/pap-secrets", "w");
    if (!fp) {
        return;
    }
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
    PPPoEConf conf;
    // Filled with 0x5A rather than zeros, so a field the reader leaves unended holds no NUL and
    // fails the checks below.
    memset(&conf, 0x5A, sizeof(conf));
    if (QORVServicePPPoEGet(&conf) == 0) {
        Check(memchr(conf.szPassword, '\0', sizeof(conf.szPassword)) != nullptr, "an unended password");
        Check(memchr(conf.szUser, '\0', sizeof(conf.szUser)) != nullptr, "an unended user");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view input(reinterpret_cast<const char *>(data), size);
    size_t nul = input.find('\0');
    // The name stops at the first NUL and at 64 bytes. With no NUL, the text is empty and every
    // byte goes to the name.
    std::string name(input.substr(0, std::min<size_t>(nul, 64)));
    std::string text(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

    Check(qnet::UnescapeHash(qnet::EscapeHash(name)) == name, "escaping a user name does not read back");

    std::istringstream lines(text);
    std::string line;
    // getline drops each '\n', so the secrets and bonding readers are fed every line both without
    // and with its line end.
    while (std::getline(lines, line)) {
        CheckSecretsLine(line);
        CheckNetBiosLine(line, name);
        CheckBondingLine(line);
        CheckSecretsLine(line + "\n");
        CheckBondingLine(line + "\n");
    }
    // The whole-file reader gets the raw text, NULs included, after the single lines are checked.
    CheckSecretsFile(name, text);
    return 0;
}

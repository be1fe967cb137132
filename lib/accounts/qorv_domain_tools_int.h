// What the domain families of the accounts area share inside: running
// Samba's tools and Kerberos's kinit with a secret that never stands on a
// command line, the check that a name a tool answered or a caller gave is
// a plain DNS or NetBIOS name before it goes into a configuration file,
// and the parsers of the tools' answers. Another area never includes it.
#pragma once

#include <string>
#include <vector>

namespace accounts
{

#define QORV_NET_TOOL "/usr/qorv/bin/net"
#define QORV_WBINFO_TOOL "/usr/qorv/bin/wbinfo"
#define QORV_NMBLOOKUP_TOOL "/usr/qorv/bin/nmblookup"
#define QORV_KINIT_TOOL "/usr/qorv/sbin/kinit"
#define QORV_SYNCDCTIME_TOOL "/usr/qorv/bin/qorvsyncdctime"
#define QORV_DCTEST_TOOL "/usr/qorv/bin/qorvdctest"

#define QORV_PRIVATE_DIR "/usr/qorv/etc/private/"
#define QORV_KDC_IP_FILE QORV_PRIVATE_DIR "kdc_ip"
#define QORV_PDC_IP_FILE QORV_PRIVATE_DIR "pdc_ip"
#define QORV_WORKGROUP_FILE QORV_PRIVATE_DIR "workgroup"

// Where a stream of a tool run goes.
enum class Sink {
    Null,    // "/dev/null"
    File,    // the run's output file (created or truncated, links not followed)
    Capture, // gathered into the run's text
    ToOut,   // standard error only: wherever standard output goes
};

// One run of a tool: argv[0] is its path. The environment holds PATH and,
// when given, the password as PASSWD, which Samba's tools read there; the
// standard input is the given text, or "/dev/null".
struct ToolRun {
    std::vector<std::string> argv;
    const char *szPassword = nullptr;
    const std::string *pInput = nullptr;
    Sink out = Sink::Null;
    Sink err = Sink::Null;
    std::string outFile;
    std::string captured; // standard output when captured, else standard error
};

// Runs the tool in a child of its own session, "/" as working folder and
// no descriptor of the caller but its standard streams, and waits. The exit
// code; -1 when it cannot be started (not executable, fork failed, output
// file not opened) or ended by a signal. Sets no error record.
int RunTool(ToolRun *pRun);
// 1 when the tool could be started at all (an executable file).
bool ToolStartable(const std::string &path);

// A name, realm or host[:port] list that may stand in smb.conf, "smb.ads"
// or "/etc/krb5.conf": no control character and none of "[", "]", "=",
// "{", "}", any of which would let it add lines or sections there.
bool PlainName(const std::string &text);

// The entries of a comma-separated server list that name a host: entries
// holding "*" skipped, each cut at its first ':' or line feed (the lines
// of "kdc_ip"); empty entries kept as the tools get them.
std::vector<std::string> ServerTargets(const std::string &list);

// Parsers of the tools' answers.
// "DOMAIN\user%password": each part; a missing separator leaves the parts
// after it absent (pHas* false).
struct AuthUser {
    std::string domain, user, password;
    bool hasUser = false, hasPassword = false;
};
AuthUser ParseAuthUser(const std::string &line);
// The SID of the first line that begins with "SID" and holds ':' (the text
// two characters after the ':', line feed removed); false when none does.
bool ParseSidLine(const std::string &output, std::string *pSid);
// The workgroup of node-status output: the first word, less its first
// character, of the first line holding "#1c$ - #GROUP$" whose name is not
// "INet~Services". False when none.
bool ParseNmbGroup(const std::string &output, std::string *pName);
// The name of the workgroup file's first line ("Workgroup: NAME\n"): the
// text after the first blank less the line's last character. 0, or -1 with
// *pWhy 1 (empty), 2 (no blank), 3 (empty name).
int ParseWorkgroupFile(const std::string &content, std::string *pName, int *pWhy);
// A name and its type from "wbinfo -s": the line cut at its last blank.
std::string ParseSidName(const std::string &line);

// The first line of a file without its line feed; false when unreadable.
bool ReadFirstLine(const char *szPath, std::string *pLine);

} // namespace accounts

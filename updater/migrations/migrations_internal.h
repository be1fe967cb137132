// What the migrations share: the files they convert, a key reader without
// a length limit, the line-by-line rewrite of a text file that keeps the
// file's owner and mode, whole-file reads and replacements, and the
// migration settings file.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#define SZF_PHP_INI "/usr/qorv/etc/php.ini"
#define SZF_PHP_USER_SETTING "/usr/qorv/etc/php/user-setting.ini"
#define SZF_PHP_EXTENSION "/usr/qorv/etc/php/extension.ini"
#define SZK_OPEN_BASEDIR "open_basedir"
// The line format of the PHP user settings.
#define SZ_PHP_SETTING_FORMAT "%s= %s\n"
// The SNMP agent's configuration, which two migrations extend.
#define SZF_SNMPD_CONF "/usr/qorv/etc/snmpd.conf"

// Reads the whole value of a key, however long, with the rules of
// QLIBCFileGetKeyValue: the length plus 1 when found, 0 when the key is
// absent (0x2000), -1 when the file cannot be read.
int MIGRGetKeyValue(const char *szFile, const char *szKey, std::string &strValue);

// Blanks and tabs off both ends.
std::string MIGRTrimBlanks(std::string_view text);

// True when the colon-separated list holds the entry as a whole item.
bool MIGRListHasEntry(std::string_view list, std::string_view entry);

// Where a line rewrite stopped.
enum MigrRewriteStep : int {
    MIGR_REWRITE_DONE = 0,
    MIGR_REWRITE_OPEN,   // the file cannot be opened (err ENOENT: it does not exist)
    MIGR_REWRITE_TEMP,   // the temporary file cannot be made
    MIGR_REWRITE_WRITE,  // writing, syncing or closing the temporary file failed
    MIGR_REWRITE_READ,   // reading the file failed
    MIGR_REWRITE_RENAME, // the temporary file cannot replace the file
};

struct MIGRREWRITE {
    int step = MIGR_REWRITE_DONE;
    int err = 0;         // errno of the failed step
    std::string tmpPath; // the temporary file, "<file>.XXXXXX" filled in
};

// Copies szFile line by line (each line with its line feed, the last one
// perhaps without) into a temporary file "<file>.XXXXXX" beside it,
// writing what fnLine returns for each line ("" drops it); the copy gets
// the file's owner and mode, is synced and renamed over the file. The file
// is replaced only after the whole copy succeeded; the temporary file never
// stays behind. 0, or -1 with pResult telling the step and its errno.
int MIGRRewriteLines(const char *szFile, const std::function<std::string(const std::string &)> &fnLine,
                     MIGRREWRITE *pResult);

// Reads a whole file. 0; -1 with errno (ENOENT: it does not exist, EISDIR:
// it is no regular file).
int MIGRReadFile(const char *szFile, std::string &strData);

// Replaces szFile with strData through a temporary file "<file>.XXXXXX"
// beside it, synced and renamed over it. The new file takes the old one's
// owner and mode, or, when there was none, root and `modeNew`. 0, or -1
// with pResult telling the step (MIGR_REWRITE_TEMP, _WRITE or _RENAME) and
// its errno; the temporary file never stays behind.
int MIGRReplaceFile(const char *szFile, const std::string &strData, mode_t modeNew, MIGRREWRITE *pResult);

// True when the folder szPath lives in may be written by someone other
// than root ("/tmp", a share): a name there may have been planted by a
// local user, so root takes only a file of its own from it. A folder that
// cannot be examined counts as such.
bool MIGRInSharedFolder(const char *szPath);

// The text with a line feed added when it has text and does not end with
// one, so a line appended to it starts a line of its own.
std::string MIGRLineEnded(std::string text);

// Values this release ships that a migration writes into the system's
// files (a server name, a community) are settings: keys of this file,
// key="value" lines, each defaulting to the release's value.
#define SZF_MIGRATION_SETTINGS "/etc.defaults/migration.conf"
// The setting's value: the file's when it holds the key, else szDefault.
std::string MIGRSettingGet(const char *szKey, const char *szDefault);

// Ends the text at its first line feed: where it cut, or null when the text
// is null or holds no line feed.
char *UPDTCutNewline(char *szText);

// A string list that frees itself.
struct MIGRSzList {
    struct QLIBSZLIST *psl = nullptr;
    explicit MIGRSzList(int cb);
    explicit MIGRSzList(struct QLIBSZLIST *pslNew) : psl(pslNew) {}
    MIGRSzList(const MIGRSzList &) = delete;
    MIGRSzList &operator=(const MIGRSzList &) = delete;
    ~MIGRSzList();
};

// The database server's start script and tools.
#define SZF_PGSQL_RC_SCRIPT "/usr/qorv/etc/rc.d/S20pgsql.sh"
#define SZF_PGSQL_DROPDB "/usr/qorv/pgsql/bin/dropdb"
#define SZF_PGSQL_DUMP "/usr/qorv/pgsql/bin/pg_dump"
#define SZF_MEDIA_INDEXER "/usr/qorv/bin/qorvindex"
#define SZD_PGSQL_SYSTEM "/var/database/pgsql"
// Runs the database server's start script with "start" or "stop". 0, or -1
// when it cannot run or ends with another code.
int MIGRPgsqlService(const char *szAction);

// Runs szPath with the null-ended vector (argument 0 included) as the
// process helpers do (only PATH kept, "/" as working folder, "/dev/null"
// on input and errors), its standard output on fdOut, and waits. The exit
// code (255 when it cannot start), or -1 when it cannot be forked or
// waited for, or ended by a signal.
int MIGRExecToFd(const char *szPath, char *const rgszArgv[], int fdOut);

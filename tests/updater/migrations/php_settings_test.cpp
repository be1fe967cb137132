// Migrations of the PHP settings: the old "php.ini" and info keys moved
// into the PHP user settings, the repair of a run-in line, the forms of the
// open_basedir list through the rows that edit it, and the extension
// switches. Each case runs the real updater from a row's build over the
// migrated system with a few old files and compares every configuration
// folder with the hand-written tree it should leave.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "fixture_tree.h"

namespace
{

// The user settings holding only an open_basedir line, as rows 7 and 15
// leave the rest of the migrated system's file alone.
std::string Settings(const std::string &basedirLine)
{
    // The given line lands third, after apc.enabled and before safe_mode_exec_dir, and gets its
    // own line feed, as the last line does. So Settings("open_basedir= /a") gives a file of five
    // lines, and two calls differ in that one line alone.
    return "@@ file /usr/qorv/etc/php/user-setting.ini\n"
           "register_globals= Off\n"
           "apc.enabled= 1\n" +
           basedirLine +
           "\n"
           "safe_mode_exec_dir = /usr/qorv/bin\n"
           "display_errors= Off\n";
}

} // namespace

// At build 1320 the old keys decide the new file. phpregisterglobal "yes" gives register_globals
// On, and php_cache_enabled "no" gives apc.enabled 0. php.ini's list /volume1/web:/tmp comes out
// as /etc.defaults:/volume1/web:/tmp, and php.ini is deleted. In the second case "YES" does not
// count as yes, the missing cache key leaves the cache on, and with no php.ini the list is left
// empty and the folder becomes /usr/qorv/bin.
TEST(PhpSettingMigrations, OldSettingsMoveIntoTheUserSettings)
{
    // The third case gives no expected tree. Its name holds that the list already in the user
    // settings survives a walk that finds no php.ini.
    fixture::CheckMigrationCases({
        {.name = "a system with the old php.ini and no user settings yet",
         .build = 1320,
         .old = "@@ absent /usr/qorv/etc/php\n"
                "@@ file /usr/qorv/etc/php/extension.ini\n"
                "extension = gd.so\n"
                ";extension = pdo_pgsql.so\n"
                ";extension = mbstring.so\n"
                "@@ file /usr/qorv/etc/php.ini\n"
                "[PHP]\n"
                "open_basedir = /volume1/web:/tmp\n"
                "safe_mode_exec_dir = /opt/bin\n"
                "@@ keys /etc/qorvinfo.conf\n"
                "phpregisterglobal=\"yes\"\n"
                "php_cache_enabled=\"no\"\n",
         .expected = "@@ absent /usr/qorv/etc/php.ini\n"
                     "@@ dir /usr/qorv/etc/php\n"
                     "@@ file /usr/qorv/etc/php/user-setting.ini\n"
                     "register_globals= On\n"
                     "apc.enabled= 0\n"
                     "open_basedir= /etc.defaults:/volume1/web:/tmp\n"
                     "display_errors= Off\n"
                     "safe_mode_exec_dir = /opt/bin\n"
                     // Only the switches of extensions the file names change it.
                     "@@ file /usr/qorv/etc/php/extension.ini\n"
                     "extension = gd.so\n"
                     "extension = pdo_pgsql.so\n"
                     "extension = mbstring.so\n",
         .logged = {"UpgradePHPUserSetting, err: 0", "UpdatePHPUserSettingDisplayErrors, err: 0",
                    "UpdateAddNewPathToOpenBaseDir, err: 0", "UpdatePHPUserSettingSafeModeExecDir, err: 0",
                    "UpdateAddEtcDefToOpenBaseDir, err=0", "UpdateUsrQorvEtcPreference, err: 0",
                    "UpdateUnlinkOldPHPConf, err: 0", "UpdateForceEnableMbstring, err=0",
                    "Disable php extension [ZendGuardLoader.so]", "Disable php extension [intl.so]"}},
        {.name = "yes in capitals is not yes; no cache key means the cache on; no php.ini, no restriction",
         .build = 1320,
         .old = "@@ absent /usr/qorv/etc/php\n"
                "@@ keys /etc/qorvinfo.conf\n"
                "phpregisterglobal=\"YES\"\n"
                "-php_cache_enabled\n",
         .expected = "@@ dir /usr/qorv/etc/php\n"
                     "@@ file /usr/qorv/etc/php/user-setting.ini\n"
                     "register_globals= Off\n"
                     "apc.enabled= 1\n"
                     "open_basedir= \n"
                     "display_errors= Off\n"
                     "safe_mode_exec_dir = /usr/qorv/bin\n",
         // Without an extension file every switch fails.
         .exitCode = 255,
         .logged = {"QLIBCFileGetKeyValue() failed!! szFile=[/etc/qorvinfo.conf], szKey=[php_cache_enabled]",
                    "QLIBCFileGetKeyValue() failed!! szFile=[/usr/qorv/etc/php.ini], szKey=[open_basedir]",
                    "QLIBCFileGetKeyValue() failed!! szKey=[safe_mode_exec_dir]",
                    "user set open_basedir to empty, skip adding /etc.defaults",
                    "Not found /usr/qorv/etc/php/extension.ini ", "Failed to enable php extension [mbstring.so]"}},
        {.name = "php.ini gone: the restriction in force stays",
         .build = 1320,
         .old = Settings("open_basedir= /etc.defaults:/volume1/web")},
    });
}

// Build 1403 splits display_errors off the open_basedir line. It logs errorCase 2 when key and
// value ran into a last line that had no line feed (the noeol flag), and errorCase 1 when only the
// key's name trails the list behind a colon. In the first case display_errors keeps its place
// after the list. In the second it is appended after safe_mode_exec_dir, the file's last line.
TEST(PhpSettingMigrations, RunInDisplayErrorsIsRepaired)
{
    // A repaired line is written as "open_basedir = ..." with a blank on each side of the sign,
    // unlike the "open_basedir= " form the later cases keep, and the walk also puts /etc.defaults
    // in front. With no open_basedir line (errorCase 0) the file only gains the safe_mode_exec_dir
    // line, and display_errors stays On.
    fixture::CheckMigrationCases({
        {.name = "display_errors run into the last line, which has no line feed",
         .build = 1403,
         .old = "@@ file /usr/qorv/etc/php/user-setting.ini noeol\n"
                "register_globals= Off\n"
                "apc.enabled= 1\n"
                "open_basedir= /a:/bdisplay_errors= Off\n",
         .expected = "@@ file /usr/qorv/etc/php/user-setting.ini\n"
                     "register_globals= Off\n"
                     "apc.enabled= 1\n"
                     "open_basedir = /etc.defaults:/a:/b\n"
                     "display_errors= Off\n"
                     "safe_mode_exec_dir = /usr/qorv/bin\n",
         .logged = {"No end of line, add it", "Reset [open_basedir], errorCase: 2"}},
        {.name = "the key's name run in behind a colon",
         .build = 1403,
         .old = "@@ file /usr/qorv/etc/php/user-setting.ini\n"
                "register_globals= Off\n"
                "apc.enabled= 1\n"
                "open_basedir= /a:/b:display_errors\n"
                "safe_mode_exec_dir = /usr/qorv/bin\n",
         .expected = "@@ file /usr/qorv/etc/php/user-setting.ini\n"
                     "register_globals= Off\n"
                     "apc.enabled= 1\n"
                     "open_basedir = /etc.defaults:/a:/b\n"
                     "safe_mode_exec_dir = /usr/qorv/bin\n"
                     "display_errors= Off\n",
         .logged = {"Reset [open_basedir], errorCase: 1"},
         .notLogged = {"No end of line"}},
        {.name = "no open_basedir: nothing to repair, nothing to add it to",
         .build = 1403,
         .old = "@@ file /usr/qorv/etc/php/user-setting.ini\n"
                "register_globals= Off\n"
                "display_errors= On\n",
         .expected = "@@ file /usr/qorv/etc/php/user-setting.ini\n"
                     "register_globals= Off\n"
                     "display_errors= On\n"
                     "safe_mode_exec_dir = /usr/qorv/bin\n",
         .logged = {"Reset [open_basedir], errorCase: 0", "UpdateAddNewPathToOpenBaseDir, err: 0",
                    "UpdateUsrQorvEtcPreference, err: 0"}},
    });
}

// The preference folder is matched as a whole list entry: at the end, between two others or alone,
// it goes. Alone, it leaves /etc.defaults as the whole list, while
// /volume1/usr/qorv/etc/preference stays. Text after ";" is dropped, and a list that begins with
// ";" counts as empty, so /etc.defaults is not added to it.
TEST(PhpSettingMigrations, OpenBasedirThroughThePreferenceRows)
{
    // From build 1521 the preference folder is added and, by a later row of
    // the same walk, taken out again; from 1593 only taken out. In between
    // (1806) "/etc.defaults" joins any list that restricts something.
    fixture::CheckMigrationCases({
        {.name = "a comment after the list goes",
         .build = 1521,
         .old = Settings("open_basedir= /a:/b;comment"),
         .expected = Settings("open_basedir= /etc.defaults:/a:/b")},
        {.name = "a commented-out list becomes empty",
         .build = 1521,
         .old = Settings("open_basedir= ;/a"),
         .expected = Settings("open_basedir= ")},
        {.name = "a list that names the folder gets it only once",
         .build = 1521,
         .old = Settings("open_basedir= /usr/qorv/etc/preference:/a"),
         .expected = Settings("open_basedir= /etc.defaults:/a")},
        {.name = "no list: no restriction to widen or narrow",
         .build = 1521,
         .old = "@@ keys /usr/qorv/etc/php/user-setting.ini\n-open_basedir\n",
         .logged = {"UpdateAddNewPathToOpenBaseDir, err: 0", "UpdateAddEtcDefToOpenBaseDir, err=0",
                    "UpdateUsrQorvEtcPreference, err: 0"}},
        {.name = "the folder at the end",
         .build = 1593,
         .old = Settings("open_basedir= /a:/usr/qorv/etc/preference"),
         .expected = Settings("open_basedir= /etc.defaults:/a")},
        {.name = "the folder between two others",
         .build = 1593,
         .old = Settings("open_basedir= /etc.defaults:/a:/usr/qorv/etc/preference:/b"),
         .expected = Settings("open_basedir= /etc.defaults:/a:/b")},
        {.name = "the folder alone makes room for the defaults",
         .build = 1593,
         .old = Settings("open_basedir= /usr/qorv/etc/preference"),
         .expected = Settings("open_basedir= /etc.defaults")},
        {.name = "a folder below a volume of the same name is another folder",
         .build = 1593,
         .old = Settings("open_basedir= /etc.defaults:/volume1/usr/qorv/etc/preference:/a")},
        {.name = "a commented-out list",
         .build = 1593,
         .old = Settings("open_basedir= ;/usr/qorv/etc/preference:/a"),
         .logged = {"user set open_basedir to empty, skip adding /etc.defaults", "UpdateUsrQorvEtcPreference, err: 0"}},
    });
}

// Build 1806 puts /etc.defaults in front once, comparing whole entries. So /etc.defaults.old does
// not count as the folder being there, and /a:/etc.defaults is left as it is. An empty or
// commented-out list stays unrestricted, with the skip logged. A missing open_basedir key still
// lets the row report err=0.
TEST(PhpSettingMigrations, DefaultsJoinTheOpenBasedirList)
{
    fixture::CheckMigrationCases({
        {.name = "in front of the list",
         .build = 1806,
         .old = Settings("open_basedir= /a:/b"),
         .expected = Settings("open_basedir= /etc.defaults:/a:/b"),
         .logged = {"UpdateAddEtcDefToOpenBaseDir, err=0"}},
        {.name = "a folder whose name begins alike is another folder",
         .build = 1806,
         .old = Settings("open_basedir= /etc:/etc.defaults.old"),
         .expected = Settings("open_basedir= /etc.defaults:/etc:/etc.defaults.old")},
        {.name = "already there", .build = 1806, .old = Settings("open_basedir= /a:/etc.defaults")},
        {.name = "an empty list restricts nothing and stays so",
         .build = 1806,
         .old = Settings("open_basedir= "),
         .logged = {"user set open_basedir to empty, skip adding /etc.defaults"}},
        {.name = "a commented-out list likewise",
         .build = 1806,
         .old = Settings("open_basedir= ;/a"),
         .logged = {"user set open_basedir to empty, skip adding /etc.defaults"}},
        {.name = "no list",
         .build = 1806,
         .old = "@@ keys /usr/qorv/etc/php/user-setting.ini\n-open_basedir\n",
         .logged = {"UpdateAddEtcDefToOpenBaseDir, err=0"}},
    });
}

// Build 1565 copies safe_mode_exec_dir from php.ini into the user settings and then deletes
// php.ini. If php.ini lacks the key, the failed read is logged and /usr/qorv/bin replaces
// /old/bin. With no php.ini at all, the folder in force, /opt/bin, is kept.
TEST(PhpSettingMigrations, SafeModeExecFolder)
{
    fixture::CheckMigrationCases({
        {.name = "from php.ini",
         .build = 1565,
         .old = "@@ file /usr/qorv/etc/php.ini\nsafe_mode_exec_dir = /opt/bin\n",
         .expected = "@@ absent /usr/qorv/etc/php.ini\n"
                     // The line keeps its own key text, blank included, before the " = ".
                     "@@ keys /usr/qorv/etc/php/user-setting.ini\nsafe_mode_exec_dir  = /opt/bin\n"},
        {.name = "php.ini without the key: the system's folder",
         .build = 1565,
         .old = "@@ file /usr/qorv/etc/php.ini\nmemory_limit = 64M\n"
                "@@ keys /usr/qorv/etc/php/user-setting.ini\nsafe_mode_exec_dir = /old/bin\n",
         .expected = "@@ absent /usr/qorv/etc/php.ini\n"
                     "@@ keys /usr/qorv/etc/php/user-setting.ini\nsafe_mode_exec_dir  = /usr/qorv/bin\n",
         .logged = {"QLIBCFileGetKeyValue() failed!! szKey=[safe_mode_exec_dir]"}},
        {.name = "php.ini gone: the folder in force stays",
         .build = 1565,
         .old = "@@ keys /usr/qorv/etc/php/user-setting.ini\nsafe_mode_exec_dir = /opt/bin\n"},
    });
}

// At build 2636 a folder named php.ini, holding one file, cannot be unlinked. The row logs the
// errno and err -1, and the updater exits with 255.
TEST(PhpSettingMigrations, OldPhpIniThatCannotBeDeleted)
{
    fixture::CheckMigrationCases(
        {{.name = "a folder in its place",
          .build = 2636,
          .old = "@@ file /usr/qorv/etc/php.ini/keep\n",
          .exitCode = 255,
          .logged = {"Failed to remove /usr/qorv/etc/php.ini, errno=(", "UpdateUnlinkOldPHPConf, err: -1"}}});
}

// Build 1540 switches on only the exact commented pdo_pgsql.so line. It keeps the 0640 mode and
// 0:33 owner and leaves the last line without the line feed it lacked. With no extension file, the
// PDO row logs the file as not found yet never reports err -1; the exit code 255 comes from the
// other switches.
TEST(PhpSettingMigrations, PostgresDriverIsLoaded)
{
    fixture::CheckMigrationCases({
        {.name = "its line commented out; owner and mode kept",
         .build = 1540,
         .old = "@@ file /usr/qorv/etc/php/extension.ini 0640 0:33\n"
                "extension = gd.so\n"
                ";extension = pdo_pgsql.so\n"
                "; extension = pdo_pgsql.so\n"
                ";extension = intl.so",
         // Only the exact text ";extension = pdo_pgsql.so" is switched on.
         .expected = "@@ file /usr/qorv/etc/php/extension.ini 0640 0:33\n"
                     "extension = gd.so\n"
                     "extension = pdo_pgsql.so\n"
                     "; extension = pdo_pgsql.so\n"
                     ";extension = intl.so",
         .logged = {"UpdateForceEnablePdoPgsql, err: 0"}},
        {.name = "no extension file: nothing to load (the other switches fail)",
         .build = 1540,
         .old = "@@ absent /usr/qorv/etc/php/extension.ini\n",
         .exitCode = 255,
         .logged = {"Not found /usr/qorv/etc/php/extension.ini "},
         .notLogged = {"UpdateForceEnablePdoPgsql, err: -1"}},
    });
}

// Both cases expect exit code 255 and give no expected tree, so the extension file must read as
// before after the row fails. In the first case the copy cannot be written; in the second it
// cannot be renamed over the original.
TEST(PhpSettingMigrations, ExtensionFileThatCannotBeRewrittenStaysWhole)
{
    // One commented pdo_pgsql line, which the row wants to switch on, then 3000 semicolons: 26 +
    // 3000 + 1 = 3027 bytes. With the settings file it fills the 8k tmpfs, leaving no room for a
    // rewritten copy.
    const std::string extensions = ";extension = pdo_pgsql.so\n" + std::string(3000, ';') + "\n";
    fixture::CheckMigrationCases({
        {.name = "no room for the copy",
         .build = 1540,
         // Two pages: the settings and the extension file fill them.
         .old = Settings("open_basedir= /a") + "@@ file /usr/qorv/etc/php/extension.ini\n" + extensions,
         .exitCode = 255,
         .logged = {"write file fail! (No space left on device)", "UpdateForceEnablePdoPgsql, err: -1"},
         .setUp = [] { fixture::Mount("tmpfs", "/usr/qorv/etc/php", "size=8k,mode=0755"); },
         .tearDown = [] { umount("/usr/qorv/etc/php"); }},
        {.name = "a file mounted over it: the rename is refused",
         .build = 1540,
         .exitCode = 255,
         .logged = {"rename error! (Device or resource busy)", "UpdateForceEnablePdoPgsql, err: -1"},
         .setUp =
             [extensions] {
                 // The bind source lies under /run, outside the php folder; the lambda holds its
                 // own copy of extensions, captured by value.
                 fixture::WriteFile("/run/extension.ini", extensions);
                 // MS_BIND lays /run/extension.ini over extension.ini, so a rename onto that mount
                 // point fails with EBUSY, the busy error the log expects. tearDown unmounts it so
                 // later cases see the migrated file.
                 ASSERT_EQ(mount("/run/extension.ini", "/usr/qorv/etc/php/extension.ini", nullptr, MS_BIND, nullptr),
                           0);
             },
         .tearDown = [] { umount("/usr/qorv/etc/php/extension.ini"); }},
    });
}

// Build 1806 turns on mbstring and curl, whether commented as ";extension" or "; extension", and
// comments out ZendGuardLoader and intl. It rewrites "extension=intl.so" as ";extension =
// intl.so". From 2150 only the intl switch runs. Without the file, that switch logs a failure with
// a hex code and never the success line.
TEST(PhpSettingMigrations, ExtensionSwitches)
{
    // The header's 0640 and 0:33 appear in both expected trees that keep the file, so each rewrite
    // must keep the file's mode and owner.
    const std::string before = "@@ file /usr/qorv/etc/php/extension.ini 0640 0:33\n"
                               "; PHP extensions\n"
                               "extension = pdo_pgsql.so\n"
                               ";extension = mbstring.so\n"
                               "; extension = curl.so\n"
                               "extension = gd.so\n"
                               "extension = ZendGuardLoader.so\n"
                               "extension=intl.so\n";
    // pdo_pgsql.so and gd.so, already switched on, come out unchanged from both builds, and so
    // does the "; PHP extensions" comment line.
    fixture::CheckMigrationCases({
        {.name = "every switch, owner and mode kept",
         .build = 1806,
         .old = before,
         .expected = "@@ file /usr/qorv/etc/php/extension.ini 0640 0:33\n"
                     "; PHP extensions\n"
                     "extension = pdo_pgsql.so\n"
                     "extension = mbstring.so\n"
                     "extension = curl.so\n"
                     "extension = gd.so\n"
                     ";extension = ZendGuardLoader.so\n"
                     ";extension = intl.so\n",
         .logged = {"UpdateForceEnableMbstring, err=0", "UpdateForceEnableCurl, err=0",
                    "Disable php extension [ZendGuardLoader.so]", "Disable php extension [intl.so]"}},
        {.name = "from 2150 only intl",
         .build = 2150,
         .old = before,
         .expected = "@@ file /usr/qorv/etc/php/extension.ini 0640 0:33\n"
                     "; PHP extensions\n"
                     "extension = pdo_pgsql.so\n"
                     ";extension = mbstring.so\n"
                     "; extension = curl.so\n"
                     "extension = gd.so\n"
                     "extension = ZendGuardLoader.so\n"
                     ";extension = intl.so\n",
         .notLogged = {"UpdateForceEnableMbstring", "ZendGuardLoader"}},
        {.name = "no extension file",
         .build = 2150,
         .old = "@@ absent /usr/qorv/etc/php/extension.ini\n",
         .exitCode = 255,
         .logged = {"Failed to disable php extension [intl.so][0x"},
         .notLogged = {"Disable php extension [intl.so]"}},
    });
}

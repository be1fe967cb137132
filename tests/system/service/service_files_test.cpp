// Service definition files installed into "services.d", the PHP extension
// list and the PHP "open_basedir" list.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_service.h"

namespace
{

// The PHP extension list; its lines are switched on or off in place.
const std::string kExtensions = "/usr/qorv/etc/php/extension.ini";
// PHP user settings, where the open_basedir line is kept.
const std::string kUserSetting = "/usr/qorv/etc/php/user-setting.ini";

// Names in a folder that begin with a prefix.
std::vector<std::string> NamesLike(const std::string &dir, const std::string &prefix)
{
    // The first prefix.size() bytes are compared, so any name starting with the prefix counts. A
    // folder that cannot be opened gives an empty list.
    std::vector<std::string> names;
    DIR *pDir = opendir(dir.c_str());
    while (struct dirent *pEntry = pDir ? readdir(pDir) : nullptr) {
        if (strncmp(pEntry->d_name, prefix.c_str(), prefix.size()) == 0) {
            names.emplace_back(pEntry->d_name);
        }
    }
    if (pDir) {
        closedir(pDir);
    }
    return names;
}

TEST(ServiceConf, DefinitionFilesAreInstalledAndReplaced)
{
    // The folder is removed so the install must create it.
    fixture::RemoveTree("/usr/qorv/etc/services.d");
    fixture::WriteFile("/tmp/qorv_apachesys.sc", "[web]\ntitle=\"Web\"\n");
    // The source is copied into services.d under the last part of its path.
    ASSERT_EQ(QORVServiceConfInstall("/tmp/qorv_apachesys.sc", QORV_SERVICE_CONF_SYSTEM), 0);
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/services.d/qorv_apachesys.sc"), "[web]\ntitle=\"Web\"\n");

    fixture::WriteFile("/tmp/qorv_apachesys.sc", "[web]\ntitle=\"Web 2\"\n");
    // A second install of the same name overwrites the first copy.
    ASSERT_EQ(QORVServiceConfInstall("/tmp/qorv_apachesys.sc", QORV_SERVICE_CONF_SYSTEM), 0)
        << "an installed file is replaced";
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/services.d/qorv_apachesys.sc"), "[web]\ntitle=\"Web 2\"\n");

    // A package names the file: its name is a name, never a command.
    fixture::RemoveTree("/usr/local/etc/services.d");
    // The name holds a space, "$(...)" and ";". The installed copy keeps exactly that name, and no
    // "/owned.sc" or "/x" appears, so the name is never run by a shell.
    std::string odd = "/tmp/pkg dir/$(touch x);touch owned.sc";
    fixture::WriteFile(odd, "[pkg]\n");
    ASSERT_EQ(QORVServiceConfInstall(odd.c_str(), QORV_SERVICE_CONF_LOCAL), 0);
    EXPECT_EQ(fixture::ReadFile("/usr/local/etc/services.d/$(touch x);touch owned.sc"), "[pkg]\n");
    EXPECT_FALSE(fixture::Exists("/owned.sc"));
    EXPECT_FALSE(fixture::Exists("/x"));

    // A file named from the caller's folder.
    fixture::WriteFile("/tmp/pkg dir/relative.sc", "[rel]\n");
    char szCwd[4096];
    ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
    // A relative name resolves against the working folder. That folder is restored before ret is
    // checked, so a failed check cannot leave the process in "/tmp/pkg dir".
    ASSERT_EQ(chdir("/tmp/pkg dir"), 0);
    int ret = QORVServiceConfInstall("relative.sc", QORV_SERVICE_CONF_LOCAL);
    ASSERT_EQ(chdir(szCwd), 0);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(fixture::ReadFile("/usr/local/etc/services.d/relative.sc"), "[rel]\n");

    QLIBCErrSetCode(0);
    // A missing source sets ERR_NOT_EXIST, and the log line names the path and the code.
    EXPECT_EQ(QORVServiceConfInstall("/tmp/missing.sc", QORV_SERVICE_CONF_SYSTEM), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_EXIST);
    EXPECT_TRUE(fixture::SyslogHas("Source configure file does not exist (/tmp/missing.sc)[0x0700"));
    // 3 is neither of the two install types used above.
    EXPECT_EQ(QORVServiceConfInstall("/tmp/qorv_apachesys.sc", 3), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);

    // A folder that cannot be made.
    fixture::RemoveTree("/usr/local/etc/services.d");
    // A regular file where the folder should be makes creating the folder fail with ERR_MKDIR.
    fixture::WriteFile("/usr/local/etc/services.d", "a file\n");
    EXPECT_EQ(QORVServiceConfInstall("/tmp/qorv_apachesys.sc", QORV_SERVICE_CONF_LOCAL), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_MKDIR);
}

TEST(ServiceConf, VerifyTellsMissingFromInstalled)
{
    fixture::WriteFile("/tmp/a.sc", "");
    fixture::MakeDirs("/tmp/defs");
    fixture::MakeDirs("/tmp/a-folder.sc");
    struct Case {
        const char *file;
        int ret;
        int code;
    } cases[] = {{"/tmp/a.sc", 0, 0}, {"/tmp/none.sc", -1, ERR_NOT_EXIST}, {"/tmp/a-folder.sc", -1, ERR_NOT_EXIST}};
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVServiceConfFileVerify(c.file, "/tmp/defs"), c.ret) << c.file;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.file;
    }
    // Once a file of the same name is in the folder, verification fails with ERR_FILE_EXISTS.
    fixture::WriteFile("/tmp/defs/a.sc", "");
    EXPECT_EQ(QORVServiceConfFileVerify("/tmp/a.sc", "/tmp/defs"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_FILE_EXISTS);
}

TEST(ServicePHP, ExtensionEntriesAreSwitchedAlone)
{
    // The lines are: a comment naming mbstring.so, a disabled mbstring.so, an enabled
    // pdo_mysql.so, a longer name starting with mbstring.so, a padded disabled curl.so, and a
    // zend_extension line.
    const std::string list = "; mbstring.so is needed by the file station\n"
                             ";extension = mbstring.so\n"
                             "extension = pdo_mysql.so\n"
                             "extension=mbstring.so.bak\n"
                             "  ;  extension   =   curl.so  \n"
                             "zend_extension = mbstring.so\n";
    struct Case {
        const char *extension;
        int enable;
        std::string expected;
    } cases[] = {
        {"mbstring.so", 1,
         "; mbstring.so is needed by the file station\nextension = mbstring.so\nextension = pdo_mysql.so\n"
         "extension=mbstring.so.bak\n  ;  extension   =   curl.so  \nzend_extension = mbstring.so\n"},
        {"pdo_mysql.so", 0,
         "; mbstring.so is needed by the file station\n;extension = mbstring.so\n;extension = pdo_mysql.so\n"
         "extension=mbstring.so.bak\n  ;  extension   =   curl.so  \nzend_extension = mbstring.so\n"},
        {"curl.so", 1,
         "; mbstring.so is needed by the file station\n;extension = mbstring.so\nextension = pdo_mysql.so\n"
         "extension=mbstring.so.bak\nextension = curl.so\nzend_extension = mbstring.so\n"},
        {"intl.so", 0, list},
    };
    // Only a line whose key is exactly "extension" and whose value is exactly the name switches.
    // Enabling drops the ';' and rewrites the line as "extension = name"; disabling adds a ';'. An
    // absent name such as intl.so leaves the file unchanged and returns 0.
    for (const Case &c : cases) {
        fixture::WriteFile(kExtensions, list, 0640);
        // Owner and group 33 are set so the rewrite can be shown to keep them.
        ASSERT_EQ(chown(kExtensions.c_str(), 33, 33), 0);
        ASSERT_EQ(QORVServicePHPExtension(c.extension, c.enable), 0) << c.extension;
        EXPECT_EQ(fixture::ReadFile(kExtensions), c.expected) << c.extension;
        struct stat st;
        ASSERT_EQ(stat(kExtensions.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the web server still reads the list";
        EXPECT_EQ(st.st_uid, 33u);
        EXPECT_EQ(st.st_gid, 33u);
    }
    // No "extension.ini." work file is left after any case.
    EXPECT_EQ(NamesLike("/usr/qorv/etc/php", "extension.ini."), std::vector<std::string>{});
}

TEST(ServicePHP, AFailedExtensionRewriteLeavesNoTrace)
{
    // The 4096 semicolons make the file far larger than the 64-byte limit, so the rewrite fails
    // while writing.
    const std::string list = ";extension = mbstring.so\n" + std::string(4096, ';') + "\n";
    fixture::WriteFile(kExtensions, list);

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    (void)signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {64, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int ret = QORVServicePHPExtension("mbstring.so", 1);
    setrlimit(RLIMIT_FSIZE, &saved);
    (void)signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(ret, -1);
    // The failed rewrite leaves the list byte for byte, and no work file remains.
    EXPECT_EQ(fixture::ReadFile(kExtensions), list);
    EXPECT_EQ(NamesLike("/usr/qorv/etc/php", "extension.ini."), std::vector<std::string>{});

    fixture::RemoveTree(kExtensions);
    QLIBCErrSetCode(0);
    // A missing list fails with ERR_OPEN, and the log carries the system error text.
    EXPECT_EQ(QORVServicePHPExtension("mbstring.so", 1), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_TRUE(fixture::SyslogHas("open /usr/qorv/etc/php/extension.ini failed (No such file or directory)"));
    EXPECT_EQ(QORVServicePHPExtension(nullptr, 1), -1);
}

TEST(ServicePHP, OpenBasedirEntriesAreAddedAndRemovedWhole)
{
    struct Case {
        const char *before; // nullptr: no key
        const char *folder;
        int add;
        const char *after;
    } cases[] = {
        {"/a:/b", "/etc.defaults", 1, "/etc.defaults:/a:/b"},
        {"/a:/etc.defaults", "/etc.defaults", 1, "/a:/etc.defaults"},
        {"/a:/etc.defaults:/b", "/etc.defaults", 0, "/a:/b"},
        {"/a:/b", "/etc.defaults", 0, "/a:/b"},
        {"/etc.defaults:/a", "/etc", 1, "/etc:/etc.defaults:/a"},
        {"/b/a:/c", "/a", 0, "/b/a:/c"},
        {"/a:/b/a:/a", "/a", 0, "/b/a:/a"},
        {"/b:/a", "/a", 0, "/b"},
        {"/a", "/a", 0, ""},
        {"\"/a:/b\" ; the defaults", "/c", 1, "/c:/a:/b"},
        {"", "/c", 1, "/c"},
        {nullptr, "/c", 1, "/c"},
        {nullptr, "/c", 0, ""},
    };
    // Adding puts the folder first and never twice. Removing drops only entries equal to the
    // folder, not "/b/a", and only the first of two "/a". A quoted value with a "; comment" is
    // rewritten bare. An absent key is appended, empty when removing.
    for (const Case &c : cases) {
        std::string before = "[PHP]\ndisplay_errors= Off\n";
        if (c.before) {
            before += std::string("open_basedir= ") + c.before + "\n";
        }
        fixture::WriteFile(kUserSetting, before + "upload_max_filesize= 2M\n");
        std::string what =
            std::string(c.add ? "add " : "remove ") + c.folder + " in [" + (c.before ? c.before : "(none)") + "]";
        ASSERT_EQ(QORVServicePHPOpenBasedir(c.folder, c.add), 0) << what;
        std::string expected = "[PHP]\ndisplay_errors= Off\n";
        if (c.before) {
            expected += std::string("open_basedir= ") + c.after + "\nupload_max_filesize= 2M\n";
        } else {
            // An absent key goes after the last line of the file.
            expected += std::string("upload_max_filesize= 2M\nopen_basedir= ") + c.after + "\n";
        }
        EXPECT_EQ(fixture::ReadFile(kUserSetting), expected) << what;
    }

    // A list longer than any fixed buffer is kept whole.
    std::string longList;
    for (int i = 0; i < 400; ++i) {
        // The list comes to 8294 bytes, including the final "/tmp".
        longList += "/volume1/web/site" + std::to_string(i) + ":";
    }
    longList += "/tmp";
    fixture::WriteFile(kUserSetting, "open_basedir= " + longList + "\n");
    ASSERT_EQ(QORVServicePHPOpenBasedir("/etc.defaults", 1), 0);
    EXPECT_EQ(fixture::ReadFile(kUserSetting), "open_basedir= /etc.defaults:" + longList + "\n");
}

TEST(ServicePHP, OpenBasedirRefusesFoldersThatAreNotOneEntry)
{
    fixture::WriteFile(kUserSetting, "open_basedir= /a\n");
    // An empty folder, one containing ':', a line feed that would add another setting, and a ';'
    // are each refused as not being one entry.
    for (const char *szFolder : {"", "/b:/c", "/b\nallow_url_include= On", "/b;c"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVServicePHPOpenBasedir(szFolder, 1), -1) << szFolder;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << szFolder;
    }
    EXPECT_EQ(QORVServicePHPOpenBasedir(nullptr, 1), -1);
    EXPECT_EQ(fixture::ReadFile(kUserSetting), "open_basedir= /a\n");

    // A settings file that cannot be written fails the change.
    fixture::RemoveTree(kUserSetting);
    // A folder at the settings path cannot be written as a file, so the change fails and is logged
    // with the folder.
    fixture::MakeDirs(kUserSetting);
    EXPECT_EQ(QORVServicePHPOpenBasedir("/b", 1), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to set php configuration: [/b]"));
}

} // namespace

// The user name an event record carries: "USERNAME" of the environment,
// else the effective user's name, looked up in the user database first and
// through the name service after it, with root shown as "SYSTEM".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fixture.h"
#include "fixture_accounts.h"
#include "fixture_log.h"
#include "qlib_lock.h"
#include "qorv_log.h"
#include "qorv_user.h"

namespace
{

const char *const kUsersLog = "/tmp/logs/sys.log";

// Rewrites a file keeping its modification time, so the user database,
// which compares times, does not notice.
void RewriteKeepingTime(const std::string &path, const std::string &text)
{
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    fixture::WriteFile(path, text, st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The user database knows root as "root" and has no dave (2000); the name
// service knows uid 0 as "toor" and knows dave.
void LayOutUsers()
{
    fixture::AccountFiles files = fixture::DefaultAccountFiles();
    files.passwd += "dave:x:2000:100:Dave:/home/dave:/bin/sh\n";
    files.shadow += "dave:*:19000:0:99999:7:::\n";
    fixture::LayOutAccounts(files);
    ASSERT_EQ(QLIBCFileLockCheckDir(), 0);
    PQORVUSERDB pDb = QORVUserDBOpen();
    ASSERT_NE(pDb, nullptr);
    ASSERT_EQ(QORVUserDBDelete(pDb, "DAVE"), 0);
    ASSERT_EQ(QORVUserDBClose(pDb), 0);
    std::string passwd = fixture::ReadFile("/etc/passwd");
    ASSERT_EQ(passwd.compare(0, 10, "root:x:0:0"), 0);
    RewriteKeepingTime("/etc/passwd", "toor" + passwd.substr(4));

    fixture::MakeDirs("/tmp/logs", 0777);
    ASSERT_EQ(chmod("/tmp/logs", 0777), 0);
    fixture::WriteFile("/etc/qorvlog.conf", "syslogfile=\"/tmp/logs/sys.log\"\n", 0644);
    unlink("/etc/qorvsyslog.conf");
}

// Logs one event from a child whose effective user is euid, with
// "USERNAME" set to szUserName or unset; the user name of its record.
std::string LoggedUser(uid_t euid, const char *szUserName)
{
    unlink(kUsersLog);
    pid_t pid = fork();
    if (pid == 0) {
        if (szUserName) {
            setenv("USERNAME", szUserName, 1);
        } else {
            unsetenv("USERNAME");
        }
        if (seteuid(euid) != 0) {
            _exit(2);
        }
        _exit(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, 0x11300005, "x", "", "", "") == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the event was not logged as uid " << euid;
    fixture::Ring ring = fixture::ReadRing(kUsersLog);
    return ring.records.size() == 1 ? ring.records[0].user : "(no record)";
}

TEST(LogUser, RecordsTheUserWhoCausedTheEvent)
{
    LayOutUsers();
    EXPECT_EQ(LoggedUser(0, nullptr), "SYSTEM") << "the database's root, shown as SYSTEM, not the name service's toor";
    EXPECT_EQ(LoggedUser(2000, nullptr), "dave") << "a user only the name service knows";
    EXPECT_EQ(LoggedUser(2000, "alice"), "alice") << "USERNAME wins";
    EXPECT_EQ(LoggedUser(0, "root"), "SYSTEM");
    EXPECT_EQ(LoggedUser(3333, nullptr), "") << "nobody knows uid 3333";
}

} // namespace

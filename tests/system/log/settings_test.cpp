// The log settings are read once and kept while the file stays the same:
// every way of changing the file must be seen by the next event, even when
// the change keeps the file's size and modification time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_log.h"
#include "log_event.h"
#include "qorv_log.h"

namespace
{

std::string Conf(const std::string &path)
{
    return "syslogfile=\"" + path + "\"\nsyslogfilesize_MAX=\"65536\"\n";
}

size_t RecordsIn(const std::string &path)
{
    if (access(path.c_str(), F_OK) != 0) {
        return 0;
    }
    return fixture::ReadRing(path).records.size();
}

// Gives the settings file the modification time it had before.
void KeepTime(const struct stat &before)
{
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, QORV_LOG_CONF, times, 0), 0);
}

struct Change {
    const char *name;
    const char *pathAfter; // where the next event must go
    std::function<void(const struct stat &)> apply;
};

} // namespace

TEST(LogSettings, AChangedSettingsFileIsSeenAtTheNextCall)
{
    setenv("USERNAME", "tester", 1);
    unlink(QORV_SYSLOG_CONF);
    const std::vector<Change> changes = {
        {"rewritten in place, same size and time", "/var/log/qorvbbb.log",
         [](const struct stat &before) {
             FILE *fp = fopen(QORV_LOG_CONF, "r+");
             ASSERT_NE(fp, nullptr);
             std::string text = Conf("/var/log/qorvbbb.log");
             ASSERT_EQ(fwrite(text.data(), 1, text.size(), fp), text.size());
             ASSERT_EQ(fclose(fp), 0);
             KeepTime(before);
         }},
        {"replaced by rename, same size and time", "/var/log/qorvbbb.log",
         [](const struct stat &before) {
             fixture::WriteFile("/etc/qorvlog.conf.new", Conf("/var/log/qorvbbb.log"), 0600);
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, "/etc/qorvlog.conf.new", times, 0), 0);
             ASSERT_EQ(rename("/etc/qorvlog.conf.new", QORV_LOG_CONF), 0);
         }},
        {"the path key removed", "/var/log/qorvsys.log",
         [](const struct stat &) { fixture::WriteFile(QORV_LOG_CONF, "syslogfilesize_MAX=\"65536\"\n", 0600); }},
        {"the file removed", "/var/log/qorvsys.log", [](const struct stat &) { unlink(QORV_LOG_CONF); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        for (const char *szLog : {"/var/log/qorvaaa.log", "/var/log/qorvbbb.log", "/var/log/qorvsys.log"}) {
            unlink(szLog);
        }
        fixture::WriteFile(QORV_LOG_CONF, Conf("/var/log/qorvaaa.log"), 0600);
        // Old enough that the settings are kept rather than read again.
        sleep(2);
        ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kEventId, "a", "", "", ""), 0);
        ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kEventId, "a", "", "", ""), 0);
        EXPECT_EQ(RecordsIn("/var/log/qorvaaa.log"), 2u);

        struct stat before;
        ASSERT_EQ(stat(QORV_LOG_CONF, &before), 0);
        c.apply(before);
        ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kEventId, "b", "", "", ""), 0);
        EXPECT_EQ(RecordsIn("/var/log/qorvaaa.log"), 2u);
        EXPECT_EQ(RecordsIn(c.pathAfter), 1u);
    }
}

// Backup set files: every kind written and read back field by field, the
// defaults of absent keys, renames that keep the keys a writer does not own,
// the host identifier and the plain server password.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qorv_bkpconf.h"

namespace
{

// The host identifier needs a host name and a listed first interface.
std::string PrepareHost(const char *szHost = "store.local")
{
    // Sets the host name, raises eth0 and gives it a static config, then reads eth0's hardware
    // address itself to build the identifier the library should produce: the name up to its first
    // dot, an underscore and the six bytes as uppercase hex, so store.local gives store_ followed
    // by 12 hex digits. A name without a dot is kept whole, since find then returns npos.
    EXPECT_EQ(sethostname(szHost, strlen(szHost)), 0);
    fixture::SetLinkUp("eth0");
    fixture::WriteFile("/etc/sysconfig/network-scripts/ifcfg-eth0",
                       "BOOTPROTO=static\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct ifreq ifr = {};
    strcpy(ifr.ifr_name, "eth0");
    EXPECT_EQ(ioctl(fd, SIOCGIFHWADDR, &ifr), 0);
    close(fd);
    const auto *mac = reinterpret_cast<const unsigned char *>(ifr.ifr_hwaddr.sa_data);
    char szId[80];
    std::string host(szHost);
    host = host.substr(0, host.find('.'));
    snprintf(szId, sizeof(szId), "%s_%02X%02X%02X%02X%02X%02X", host.c_str(), mac[0], mac[1], mac[2], mac[3], mac[4],
             mac[5]);
    return szId;
}

// Reads all sets of a kind and hands them to check, then frees them.
template <typename T, typename F> void ReadAll(int type, int expected, F check)
{
    // On a count mismatch ASSERT returns from this function before check and FreeAll run; the
    // message gives the library's error code in hex.
    void **array = nullptr;
    ASSERT_EQ(QORVBackupConfGetAll(&array, type), expected) << "errno 0x" << std::hex << QLIBCErrGet();
    check(reinterpret_cast<T **>(array));
    // Freed with the same count and type GetAll was given, since FreeAll takes both.
    QORVBackupConfFreeAll(array, expected, type);
}

// Returns a new hash the caller frees with QLIBCSzHashFree; SetValue takes the address of psh, so
// psh itself is the one updated.
PQLIBSZHASH Hash(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
    for (const auto &p : pairs) {
        QLIBCSzHashSetValue(&psh, p.first, p.second);
    }
    return psh;
}

TEST(BkpCreateHostMac, HostNameWithoutDomainAndFirstHardwareAddress)
{
    std::string id = PrepareHost("store.local");
    char szBuf[79];
    // 79 bytes hold the 18-character identifier of store.local with room to spare.
    ASSERT_EQ(QORVBkpCreateHostMac(szBuf, sizeof(szBuf)), 0);
    EXPECT_EQ(szBuf, id);
    EXPECT_EQ(id.size(), strlen("store_") + 12);
    char szShort[8];
    // Unlike a Time Machine name the identifier is cut to fit: 8 bytes give its first 7 characters
    // and still answer 0.
    ASSERT_EQ(QORVBkpCreateHostMac(szShort, sizeof(szShort)), 0);
    EXPECT_EQ(std::string(szShort), id.substr(0, 7)) << "cut to the buffer";
}

TEST(BkpCreateHostMac, NoInterfaceFails)
{
    ASSERT_EQ(sethostname("nas", 3), 0);
    // With eth0 down there is no first interface, so the identifier cannot be built.
    fixture::SetLinkUp("eth0", false);
    char szBuf[79];
    EXPECT_EQ(QORVBkpCreateHostMac(szBuf, sizeof(szBuf)), -1);
    EXPECT_TRUE(fixture::SyslogHas("QORVNetGetCard1() failed!!"));
}

TEST(BackupConfGetAll, MissingFileHeadersAndPairs)
{
    std::string id = PrepareHost();
    // Set to a non-null dummy so the check below shows GetAll writing null for a missing file.
    void **array = reinterpret_cast<void **>(1);
    EXPECT_EQ(QORVBackupConfGetAll(&array, QORV_BKP_TYPE_NET), 0);
    EXPECT_EQ(array, nullptr) << "missing file";
    // A null out pointer fails with ERR_BAD_PARAMETER, and 3 is rejected as a type.
    EXPECT_EQ(QORVBackupConfGetAll(nullptr, QORV_BKP_TYPE_NET), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVBackupConfGetAll(&array, 3), -1);
    EXPECT_EQ(QORVBackupConfSectionCount(nullptr), -1);
    // SectionCount of a missing file is 0, not -1.
    EXPECT_EQ(QORVBackupConfSectionCount("/etc/none.conf"), 0);

    fixture::WriteFile(QORV_NETBKP_CONF, "bkp_ip=\"10.0.0.1\"\nssh=1\n");
    array = reinterpret_cast<void **>(1);
    // Keys before any header belong to no set, so a file of only such keys yields no records.
    EXPECT_EQ(QORVBackupConfGetAll(&array, QORV_BKP_TYPE_NET), 0) << "pairs before the first header";
    EXPECT_EQ(array, nullptr);

    // A section without pairs has every default; pairs before it are ignored,
    // a line without "=" is skipped.
    fixture::WriteFile(QORV_NETBKP_CONF, "ssh=1\n[empty]\n[second]  \n\tssh=\"1\"\n  junk\n\n\tbkp_ip = 10.0.0.2 \n");
    // empty has every default: status -1, ssh off, metadata and EA backup on, server type, data
    // version and max conf version 1, no bandwidth limit, empty strings, the host identifier as
    // destination and the identifier plus _0 as task id. second shows the header's trailing blanks
    // dropped, and spaces around = and around an unquoted value trimmed.
    ReadAll<QORVNETBKPCONF>(QORV_BKP_TYPE_NET, 2, [&](QORVNETBKPCONF **rg) {
        const QORVNETBKPCONF *r = rg[0];
        EXPECT_STREQ(r->szSetName, "empty");
        EXPECT_EQ(r->iLastBkpStatus, -1);
        EXPECT_EQ(r->blSsh, 0);
        EXPECT_EQ(r->blMetadataBkp, 1);
        EXPECT_EQ(r->blQorvEaBkp, 1);
        EXPECT_EQ(r->iServerType, 1);
        EXPECT_EQ(r->iDataVersion, 1);
        EXPECT_EQ(r->nMaxConfVersion, 1);
        EXPECT_EQ(r->blBandwidthLimit, 0);
        EXPECT_STREQ(r->szBkpIP, "");
        EXPECT_STREQ(r->szPlainPass, "");
        EXPECT_EQ(r->szDestDirectory, id);
        EXPECT_EQ(r->szTaskId, id + "_0");
        EXPECT_STREQ(rg[1]->szSetName, "second");
        EXPECT_EQ(rg[1]->blSsh, 1);
        EXPECT_STREQ(rg[1]->szBkpIP, "10.0.0.2");
    });
    // The line without = is logged by its text and skipped.
    EXPECT_TRUE(fixture::SyslogHas("QLIBCStrSepPair [junk] failed!!"));

    // The local kind defaults differently: no destination type (-1) and LocalBackup as destination
    // folder; usbbkp is read as its constant.
    fixture::WriteFile(QORV_LOCALBKP_CONF, "[l]\n[m]\ndest_type=usbbkp\n");
    ReadAll<QORVLOCALBKPCONF>(QORV_BKP_TYPE_LOCAL, 2, [&](QORVLOCALBKPCONF **rg) {
        EXPECT_EQ(rg[0]->iDestType, -1);
        EXPECT_STREQ(rg[0]->szDestDirectory, "LocalBackup");
        EXPECT_EQ(rg[0]->szTaskId, id + "_0");
        EXPECT_EQ(rg[1]->iDestType, QORV_LOCALBKP_DEST_USBBKP);
    });
    // For these fields the S3 defaults match the network ones.
    fixture::WriteFile(QORV_NETBKPS3_CONF, "[s]\n");
    ReadAll<QORVNETBKPS3CONF>(QORV_BKP_TYPE_S3, 1, [&](QORVNETBKPS3CONF **rg) {
        EXPECT_EQ(rg[0]->iLastBkpStatus, -1);
        EXPECT_EQ(rg[0]->szDestDirectory, id);
        EXPECT_EQ(rg[0]->nMaxConfVersion, 1);
    });
}

TEST(NetBkpConfAlloc, CompressionBandwidthAndDataVersion)
{
    PrepareHost();
    // Compression comes from either key; a bandwidth limit of 0 or empty leaves it off, while 512
    // sets both the limit and the in-force flag; data_version kxm_3_1 reads as 2, any other value
    // here as 1.
    const struct {
        const char *key; // null: absent
        const char *value;
        int compression, limit, inForce, version;
    } cases[] = {
        {nullptr, nullptr, 0, 0, 0, 1},          {"compression", "1", 1, 0, 0, 1},
        {"data_compression", "1", 1, 0, 0, 1},   {"bandwidthlimit", "0", 0, 0, 0, 1},
        {"bandwidthlimit", "", 0, 0, 0, 1},      {"bandwidthlimit", "512", 0, 512, 1, 1},
        {"data_version", "kxm_3_1", 0, 0, 0, 2}, {"data_version", "kxm_3_2", 0, 0, 0, 1},
    };
    for (const auto &c : cases) {
        PQLIBSZHASH psh = Hash({});
        if (c.key) {
            QLIBCSzHashSetValue(&psh, c.key, c.value);
        }
        QORVNETBKPCONF *rec = QORVNetBkpConfAlloc("set", psh);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->blCompression, c.compression) << (c.key ? c.key : "");
        EXPECT_EQ(rec->nBandwidthLimit, c.limit) << (c.key ? c.key : "");
        EXPECT_EQ(rec->blBandwidthLimit, c.inForce) << (c.key ? c.key : "");
        EXPECT_EQ(rec->iDataVersion, c.version) << (c.key ? c.key : "");
        QORVNetBkpConfFree(rec);
        QLIBCSzHashFree(psh);
    }
    // The key the writer writes wins over the older one.
    PQLIBSZHASH psh = Hash({{"compression", "1"}, {"data_compression", "0"}});
    QORVNETBKPCONF *rec = QORVNetBkpConfAlloc("set", psh);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->blCompression, 0);
    QORVNetBkpConfFree(rec);
    // An empty set name and a null hash each give null; the error code is checked after the
    // second.
    EXPECT_EQ(QORVNetBkpConfAlloc("", psh), nullptr);
    EXPECT_EQ(QORVNetBkpConfAlloc("set", nullptr), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCSzHashFree(psh);
}

TEST(NetBkpConfAlloc, PlainPasswordFromItsStoredForms)
{
    PrepareHost();
    const char szPlain[] = "s3cret!pw";
    // The stored form of the password: scrambled with QORVBufEncrypt over its 9 bytes, then Base64
    // on one line.
    char scrambled[sizeof(szPlain)] = {};
    int cb = sizeof(scrambled);
    ASSERT_EQ(QORVBufEncrypt(szPlain, static_cast<int>(strlen(szPlain)), scrambled, &cb), 0);
    std::string stored = SzBase64EncodeOneLineBin(scrambled, static_cast<int>(strlen(szPlain)));
    PQLIBSZHASH psh = Hash({{"server_pass2", stored.c_str()}});
    QORVNETBKPCONF *rec = QORVNetBkpConfAlloc("set", psh);
    ASSERT_NE(rec, nullptr);
    // Alloc undoes both steps into szPlainPass and keeps the stored text unchanged in
    // szServerPass2.
    EXPECT_STREQ(rec->szPlainPass, szPlain);
    EXPECT_EQ(rec->szServerPass2, stored);
    QORVNetBkpConfFree(rec);
    QLIBCSzHashFree(psh);

    // Text that is no Base64 is unscrambled as it stands.
    const char szRaw[] = "not*base64";
    char expected[sizeof(szRaw)] = {};
    cb = sizeof(expected);
    // The expected plain text is what QORVBufDecrypt makes of the raw bytes; strnlen bounds the
    // comparison to the buffer in case no terminator lands in it.
    ASSERT_EQ(QORVBufDecrypt(szRaw, static_cast<int>(strlen(szRaw)), expected, &cb), 0);
    psh = Hash({{"server_pass2", szRaw}});
    rec = QORVNetBkpConfAlloc("set", psh);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(std::string(rec->szPlainPass), std::string(expected, strnlen(expected, sizeof(expected))));
    QORVNetBkpConfFree(rec);
    QLIBCSzHashFree(psh);
}

// Builds a network record from string keys, then sets the integer fields directly, since those are
// the values the write must carry through to the file.
QORVNETBKPCONF *NetRecord(const char *szName, int status)
{
    PQLIBSZHASH psh = Hash({{"bkp_ip", "10.0.0.9"},
                            {"bkp_server", "srv"},
                            {"bkp_auth_user", "admin"},
                            {"server_pass", "p1"},
                            {"server_pass2", "cDI="},
                            {"bkp_module", "mod"},
                            {"bkp_folders", "Public,Web"},
                            {"bkp_apps", "app"},
                            {"last_bkp_time", "2020/01/01 10:00:00"},
                            {"last_bkp_user", "admin"}});
    QORVNETBKPCONF *rec = QORVNetBkpConfAlloc(szName, psh);
    QLIBCSzHashFree(psh);
    rec->iLastBkpStatus = status;
    rec->blSsh = 1;
    rec->blCompression = 1;
    rec->blBlockBkp = 1;
    rec->blIncrBkp = 1;
    rec->iServerType = 12;
    rec->iDataVersion = 2;
    rec->nMaxConfVersion = 3;
    rec->nBandwidthLimit = 512;
    return rec;
}

TEST(NetBkpConfSetOne, WrittenAndReadBackFieldByField)
{
    PrepareHost();
    // -1 is the default status, so writing it checks that a negative number survives in full.
    const int statuses[] = {-1, 7, 12};
    for (int status : statuses) {
        // Each status is written to a fresh file as a new set, its old name null.
        unlink(QORV_NETBKP_CONF);
        QORVNETBKPCONF *rec = NetRecord("job", status);
        ASSERT_EQ(QORVNetBkpConfSetOne(nullptr, rec), 0);
        struct stat st;
        ASSERT_EQ(stat(QORV_NETBKP_CONF, &st), 0);
        // 0600: owner read and write only.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "the file holds reversible passwords";
        ReadAll<QORVNETBKPCONF>(QORV_BKP_TYPE_NET, 1, [&](QORVNETBKPCONF **rg) {
            const QORVNETBKPCONF *r = rg[0];
            EXPECT_EQ(r->iLastBkpStatus, status);
            EXPECT_EQ(r->blSsh, 1);
            EXPECT_EQ(r->blCompression, 1) << "read back from data_compression";
            EXPECT_EQ(r->blBlockBkp, 1);
            EXPECT_EQ(r->blIncrBkp, 1);
            EXPECT_EQ(r->iServerType, 12);
            EXPECT_EQ(r->iDataVersion, 2);
            EXPECT_EQ(r->nMaxConfVersion, 3);
            EXPECT_EQ(r->nBandwidthLimit, 512);
            // NetRecord never sets blBandwidthLimit, yet it reads back 1 because the written limit
            // is 512.
            EXPECT_EQ(r->blBandwidthLimit, 1);
            const char *const rgszField[][2] = {
                {r->szBkpIP, "10.0.0.9"},        {r->szBkpServer, "srv"},    {r->szBkpAuthUser, "admin"},
                {r->szServerPass, "p1"},         {r->szServerPass2, "cDI="}, {r->szBkpModule, "mod"},
                {r->szBkpFolders, "Public,Web"}, {r->szBkpApps, "app"},      {r->szLastBkpTime, "2020/01/01 10:00:00"},
                {r->szLastBkpUser, "admin"}};
            for (const auto &f : rgszField) {
                EXPECT_STREQ(f[0], f[1]);
            }
        });
        QORVNetBkpConfFree(rec);
    }
}

TEST(NetBkpConfSetOne, RenameKeepsUnwrittenKeysAndExistingNameRefused)
{
    PrepareHost();
    // old holds keys a network writer does not write (task_id, dest_directory, metadatabkp), plus
    // ssh, which it does.
    fixture::WriteFile(QORV_NETBKP_CONF,
                       "[old]\n\ttask_id=\"T9\"\n\tdest_directory=\"/d\"\n\tmetadatabkp=\"0\"\n"
                       "\tssh=\"0\"\n[other]\n\tssh=\"1\"\n",
                       0600);
    QORVNETBKPCONF *rec = NetRecord("new", 7);
    // Renaming old to new keeps the unwritten keys from the old section, replaces ssh with the
    // record's 1, and keeps the set first in the file.
    ASSERT_EQ(QORVNetBkpConfSetOne("old", rec), 0);
    ReadAll<QORVNETBKPCONF>(QORV_BKP_TYPE_NET, 2, [&](QORVNETBKPCONF **rg) {
        EXPECT_STREQ(rg[0]->szSetName, "new");
        EXPECT_STREQ(rg[0]->szTaskId, "T9");
        EXPECT_STREQ(rg[0]->szDestDirectory, "/d");
        EXPECT_EQ(rg[0]->blMetadataBkp, 0);
        EXPECT_EQ(rg[0]->blSsh, 1);
        EXPECT_STREQ(rg[1]->szSetName, "other");
    });
    std::string before = fixture::ReadFile(QORV_NETBKP_CONF);
    free(rec->szSetName);
    rec->szSetName = strdup("other");
    // A new set under other's name fails, logs the failed section add and leaves every byte of the
    // file.
    EXPECT_EQ(QORVNetBkpConfSetOne(nullptr, rec), -1) << "a new set under a taken name";
    EXPECT_TRUE(fixture::SyslogHas("QLIBCFileAddSection() failed!!"));
    EXPECT_EQ(fixture::ReadFile(QORV_NETBKP_CONF), before);
    // An old name that is not in the file adds the set.
    free(rec->szSetName);
    rec->szSetName = strdup("third");
    // gone is not in the file, so the record is added after the two sets.
    EXPECT_EQ(QORVNetBkpConfSetOne("gone", rec), 0);
    ReadAll<QORVNETBKPCONF>(QORV_BKP_TYPE_NET, 3,
                            [&](QORVNETBKPCONF **rg) { EXPECT_STREQ(rg[2]->szSetName, "third"); });
    // A null record fails with ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVNetBkpConfSetOne(nullptr, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QORVNetBkpConfFree(rec);
    // The old section is read first: without the file the write fails.
    unlink(QORV_NETBKP_CONF);
    rec = NetRecord("x", 0);
    // x cannot be written as a rename of old once the file is gone.
    EXPECT_EQ(QORVNetBkpConfSetOne("old", rec), -1);
    QORVNetBkpConfFree(rec);
}

TEST(NetBkpS3ConfSetOne, WrittenAndReadBackAndRenamed)
{
    std::string id = PrepareHost();
    const int statuses[] = {-1, 7};
    for (int status : statuses) {
        unlink(QORV_NETBKPS3_CONF);
        PQLIBSZHASH psh = Hash({{"accesskey", "AK"},
                                {"secretkey", "SK"},
                                {"bucket_name", "b"},
                                {"bkp_folders", "f"},
                                {"bkp_apps", "a"},
                                {"last_bkp_time", "t"}});
        QORVNETBKPS3CONF *rec = QORVNetBkpS3ConfAlloc("s3job", psh);
        QLIBCSzHashFree(psh);
        ASSERT_NE(rec, nullptr);
        rec->iLastBkpStatus = status;
        rec->blSsh = 1;
        rec->blIncrBkp = 1;
        rec->blRRS = 1;
        rec->nMaxConfVersion = 10;
        // With the file just removed, an empty old name writes a new set just as null does.
        ASSERT_EQ(QORVNetBkpS3ConfSetOne("", rec), 0);
        struct stat st;
        ASSERT_EQ(stat(QORV_NETBKPS3_CONF, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "the file holds secret keys";
        ReadAll<QORVNETBKPS3CONF>(QORV_BKP_TYPE_S3, 1, [&](QORVNETBKPS3CONF **rg) {
            const QORVNETBKPS3CONF *r = rg[0];
            EXPECT_EQ(r->iLastBkpStatus, status);
            EXPECT_EQ(r->blSsh, 1);
            EXPECT_EQ(r->blIncrBkp, 1);
            EXPECT_EQ(r->blRRS, 1);
            EXPECT_EQ(r->nMaxConfVersion, 10);
            EXPECT_STREQ(r->szAccessKey, "AK");
            EXPECT_STREQ(r->szSecretKey, "SK");
            EXPECT_STREQ(r->szBucketName, "b");
            EXPECT_STREQ(r->szBkpFolders, "f");
            EXPECT_STREQ(r->szBkpApps, "a");
            EXPECT_STREQ(r->szLastBkpTime, "t");
            EXPECT_EQ(r->szDestDirectory, id) << "not written: the default again";
        });
        QORVNetBkpS3ConfFree(rec);
    }
    // a holds keys the S3 writer does not write; the rename to b keeps them.
    fixture::WriteFile(QORV_NETBKPS3_CONF, "[a]\n\ttask_id=\"T1\"\n\tdest_directory=\"dd\"\n\tqorveabkp=\"0\"\n", 0600);
    PQLIBSZHASH psh = Hash({});
    QORVNETBKPS3CONF *rec = QORVNetBkpS3ConfAlloc("b", psh);
    QLIBCSzHashFree(psh);
    ASSERT_EQ(QORVNetBkpS3ConfSetOne("a", rec), 0);
    ReadAll<QORVNETBKPS3CONF>(QORV_BKP_TYPE_S3, 1, [&](QORVNETBKPS3CONF **rg) {
        EXPECT_STREQ(rg[0]->szSetName, "b");
        EXPECT_STREQ(rg[0]->szTaskId, "T1");
        EXPECT_STREQ(rg[0]->szDestDirectory, "dd");
        EXPECT_EQ(rg[0]->blQorvEaBkp, 0);
    });
    // b is now taken, so a new set of that name fails.
    EXPECT_EQ(QORVNetBkpS3ConfSetOne(nullptr, rec), -1) << "b exists";
    QORVNetBkpS3ConfFree(rec);
    // Freeing null sets ERR_BAD_PARAMETER, for one record and for an array alike; the code is
    // cleared before each so each check sees its own call.
    QLIBCErrSetCode(0);
    QORVNetBkpS3ConfFree(nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    QORVNetBkpS3ConfFreeAll(nullptr, 1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(LocalBkpConfSetOne, DestinationKindsWrittenAsWords)
{
    PrepareHost();
    const struct {
        int type;
        const char *word;
        int back;
    } cases[] = {{0, "internal", 0}, {1, "usb", 1}, {2, "esata", 2}, {3, "usbbkp", 3},
                 {4, "esatabkp", 4}, {-1, "", -1},  {5, "", -1}};
    for (const auto &c : cases) {
        unlink(QORV_LOCALBKP_CONF);
        PQLIBSZHASH psh = Hash({{"dest_id", "id1"},
                                {"dest_share", "USBDisk1"},
                                {"bkp_folders", "f"},
                                {"bkp_apps", "a"},
                                {"last_bkp_time", "t"},
                                {"last_bkp_result", "ok"}});
        QORVLOCALBKPCONF *rec = QORVLocalBkpConfAlloc("loc", psh);
        QLIBCSzHashFree(psh);
        ASSERT_NE(rec, nullptr);
        rec->iDestType = c.type;
        rec->blIncrBkp = 1;
        rec->nMaxConfVersion = 2;
        ASSERT_EQ(QORVLocalBkpConfSetOne(nullptr, rec), 0);
        // Checks the exact written line, tab, key and quoted word included.
        EXPECT_NE(fixture::ReadFile(QORV_LOCALBKP_CONF).find(std::string("\tdest_type=\"") + c.word + "\"\n"),
                  std::string::npos)
            << c.type;
        ReadAll<QORVLOCALBKPCONF>(QORV_BKP_TYPE_LOCAL, 1, [&](QORVLOCALBKPCONF **rg) {
            const QORVLOCALBKPCONF *r = rg[0];
            EXPECT_EQ(r->iDestType, c.back);
            EXPECT_EQ(r->blIncrBkp, 1);
            EXPECT_EQ(r->nMaxConfVersion, 2);
            EXPECT_STREQ(r->szDestId, "id1");
            EXPECT_STREQ(r->szDestShare, "USBDisk1");
            EXPECT_STREQ(r->szBkpFolders, "f");
            EXPECT_STREQ(r->szBkpApps, "a");
            EXPECT_STREQ(r->szLastBkpTime, "t");
            EXPECT_STREQ(r->szLastBkpResult, "ok");
            // No key sets the destination folder, so it reads back as the local default.
            EXPECT_STREQ(r->szDestDirectory, "LocalBackup");
        });
        QORVLocalBkpConfFree(rec);
    }
}

TEST(BackupConfSetOne, GoldenWrittenForm)
{
    PrepareHost();
    // All three files start absent, so each holds just the one set written below.
    for (const char *szFile : {QORV_NETBKP_CONF, QORV_NETBKPS3_CONF, QORV_LOCALBKP_CONF}) {
        unlink(szFile);
    }
    QORVNETBKPCONF *net = NetRecord("job", -1);
    ASSERT_EQ(QORVNetBkpConfSetOne(nullptr, net), 0);
    QORVNetBkpConfFree(net);
    // The same hash feeds the S3 and the local record; the local writer writes none of these keys,
    // so its dest_id is written empty.
    PQLIBSZHASH psh = Hash({{"accesskey", "AK"}, {"secretkey", "SK"}, {"bucket_name", "b"}});
    QORVNETBKPS3CONF *s3 = QORVNetBkpS3ConfAlloc("s3job", psh);
    ASSERT_EQ(QORVNetBkpS3ConfSetOne(nullptr, s3), 0);
    QORVNetBkpS3ConfFree(s3);
    QORVLOCALBKPCONF *local = QORVLocalBkpConfAlloc("loc", psh);
    QLIBCSzHashFree(psh);
    local->iDestType = QORV_LOCALBKP_DEST_ESATA;
    ASSERT_EQ(QORVLocalBkpConfSetOne(nullptr, local), 0);
    QORVLocalBkpConfFree(local);
    // The backup programs read these files: tab, key, value in double quotes,
    // every integer in full (a status of -1 stays "-1").
    EXPECT_EQ(fixture::ReadFile(QORV_NETBKP_CONF), "\n[job]\n"
                                                   "\tincrbkp=\"1\"\n"
                                                   "\tserver_type=\"12\"\n"
                                                   "\tlast_bkp_time=\"2020/01/01 10:00:00\"\n"
                                                   "\tssh=\"1\"\n"
                                                   "\tlast_bkp_user=\"admin\"\n"
                                                   "\tdata_version=\"kxm_3_1\"\n"
                                                   "\tbkp_ip=\"10.0.0.9\"\n"
                                                   "\tdata_compression=\"1\"\n"
                                                   "\tlast_bkp_status=\"-1\"\n"
                                                   "\tserver_pass2=\"cDI=\"\n"
                                                   "\tbkp_module=\"mod\"\n"
                                                   "\tbandwidthlimit=\"512\"\n"
                                                   "\tbkp_folders=\"Public,Web\"\n"
                                                   "\tbkp_apps=\"app\"\n"
                                                   "\tblockbkp=\"1\"\n"
                                                   "\tbkp_server=\"srv\"\n"
                                                   "\tbkp_auth_user=\"admin\"\n"
                                                   "\tserver_pass=\"p1\"\n"
                                                   "\tmaxConfVersion=\"3\"\n");
    EXPECT_EQ(fixture::ReadFile(QORV_NETBKPS3_CONF), "\n[s3job]\n"
                                                     "\tincrbkp=\"0\"\n"
                                                     "\tlast_bkp_time=\"\"\n"
                                                     "\tssh=\"0\"\n"
                                                     "\tsecretkey=\"SK\"\n"
                                                     "\tRRS=\"0\"\n"
                                                     "\tlast_bkp_status=\"-1\"\n"
                                                     "\taccesskey=\"AK\"\n"
                                                     "\tbkp_folders=\"\"\n"
                                                     "\tbkp_apps=\"\"\n"
                                                     "\tbucket_name=\"b\"\n"
                                                     "\tmaxConfVersion=\"1\"\n");
    EXPECT_EQ(fixture::ReadFile(QORV_LOCALBKP_CONF), "\n[loc]\n"
                                                     "\tincrbkp=\"0\"\n"
                                                     "\tlast_bkp_time=\"\"\n"
                                                     "\tdest_id=\"\"\n"
                                                     "\tlast_bkp_result=\"\"\n"
                                                     "\tdest_type=\"esata\"\n"
                                                     "\tbkp_folders=\"\"\n"
                                                     "\tbkp_apps=\"\"\n"
                                                     "\tdest_share=\"\"\n"
                                                     "\tmaxConfVersion=\"1\"\n");
}

// One kind of set through its own Alloc, SetOne and Free, so that each case
// runs against the network, S3 and local writers alike.
struct Kind {
    const char *szName;
    int type;
    const char *szFile;
    const char *szAccountKey; // a string field of the kind's own
    std::function<int(const char *szOld, const char *szSet, PQLIBSZHASH psh)> write;
};

// Answers -2 when Alloc gives no record, apart from SetOne's -1, so a test expecting -1 shows the
// refusal came from SetOne; the record is released whatever SetOne answers.
template <typename T>
int WriteSet(T *(*alloc)(const char *, PQLIBSZHASH), int (*setOne)(const char *, const T *), void (*release)(T *),
             const char *szOld, const char *szSet, PQLIBSZHASH psh)
{
    T *rec = alloc(szSet, psh);
    if (!rec) {
        return -2;
    }
    int ret = setOne(szOld, rec);
    release(rec);
    return ret;
}

const Kind kKinds[] = {
    {"network", QORV_BKP_TYPE_NET, QORV_NETBKP_CONF, "bkp_auth_user",
     [](const char *szOld, const char *szSet, PQLIBSZHASH psh) {
         return WriteSet(QORVNetBkpConfAlloc, QORVNetBkpConfSetOne, QORVNetBkpConfFree, szOld, szSet, psh);
     }},
    {"S3", QORV_BKP_TYPE_S3, QORV_NETBKPS3_CONF, "accesskey",
     [](const char *szOld, const char *szSet, PQLIBSZHASH psh) {
         return WriteSet(QORVNetBkpS3ConfAlloc, QORVNetBkpS3ConfSetOne, QORVNetBkpS3ConfFree, szOld, szSet, psh);
     }},
    {"local", QORV_BKP_TYPE_LOCAL, QORV_LOCALBKP_CONF, "dest_id",
     [](const char *szOld, const char *szSet, PQLIBSZHASH psh) {
         return WriteSet(QORVLocalBkpConfAlloc, QORVLocalBkpConfSetOne, QORVLocalBkpConfFree, szOld, szSet, psh);
     }},
};

// The names of the sets GetAll reads from a kind's file.
std::vector<std::string> SetNames(int type)
{
    std::vector<std::string> names;
    void **array = nullptr;
    // The count from GetAll bounds the loop and is handed back unchanged to FreeAll.
    int n = QORVBackupConfGetAll(&array, type);
    for (int i = 0; i < n; ++i) {
        // The set name is the first string field of each record kind.
        const char *szName = type == QORV_BKP_TYPE_NET  ? static_cast<QORVNETBKPCONF *>(array[i])->szSetName
                             : type == QORV_BKP_TYPE_S3 ? static_cast<QORVNETBKPS3CONF *>(array[i])->szSetName
                                                        : static_cast<QORVLOCALBKPCONF *>(array[i])->szSetName;
        names.push_back(szName);
    }
    QORVBackupConfFreeAll(array, n, type);
    return names;
}

// A value or set name that would end its line forges a set, or a key of
// the set that wins over the real one (the server a backup goes to): each
// is refused, the file left as it was, and a missing file is not created.
TEST(BackupConfSetOne, ValuesAndNamesThatWouldEndTheirLineAreRefused)
{
    PrepareHost();
    struct Case {
        const char *szWhat;
        const char *szOld;
        const char *szSet;
        const char *szKey;
        const char *szValue;
    } cases[] = {
        {"folders forge a set", nullptr, "job", "bkp_folders", "docs\n[injected]\nk=v"},
        {"a name forges a set", nullptr, "evil]\n[forged", "bkp_apps", "a"},
        {"a user forges the server", nullptr, "job", nullptr, "u\n\tbkp_ip=\"6.6.6.6\""},
        {"a carriage return", nullptr, "job", "bkp_apps", "a\r[injected]"},
        {"a renamed set", "keep", "evil\r\n[forged", "bkp_apps", "a"},
        {"a replaced set", "keep", "keep", "bkp_folders", "docs\n[injected]\nk=v"},
    };
    for (const Kind &kind : kKinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kind.szName) + ": " + c.szWhat);
            // Each case starts from a file holding the single set keep; after the refusal it must
            // match this text byte for byte.
            const std::string before = "[keep]\n\tbkp_folders=\"f\"\n\tbkp_ip=\"10.0.0.1\"\n";
            fixture::WriteFile(kind.szFile, before, 0600);
            // A case without a key puts its value in the kind's own account field.
            PQLIBSZHASH psh = Hash({{c.szKey ? c.szKey : kind.szAccountKey, c.szValue}});
            QLIBCErrSetCode(0);
            // -1, not the -2 of a failed Alloc, so Alloc accepts the values and SetOne itself
            // refuses them.
            EXPECT_EQ(kind.write(c.szOld, c.szSet, psh), -1);
            EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
            EXPECT_EQ(fixture::ReadFile(kind.szFile), before);
            EXPECT_EQ(SetNames(kind.type), std::vector<std::string>{"keep"});
            // For new sets the write is repeated with no file at all: still refused, and no file
            // appears.
            if (!c.szOld) {
                unlink(kind.szFile);
                EXPECT_EQ(kind.write(c.szOld, c.szSet, psh), -1);
                EXPECT_FALSE(fixture::Exists(kind.szFile)) << "a refused set creates no file";
            }
            QLIBCSzHashFree(psh);
        }
    }
}

// A "]" in a set name forges nothing: the name is what lies between the
// first "[" and the last "]" of its header, so it reads back whole.
TEST(BackupConfSetOne, ABracketInASetNameReadsBackAsOneSet)
{
    PrepareHost();
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.szName);
        unlink(kind.szFile);
        // ], =, [ and quotes inside a value end no line, so this value is accepted as it stands.
        PQLIBSZHASH psh = Hash({{"bkp_folders", "a]=[b]:\"c\""}});
        // Each name is a new set, added in turn after the ones before it.
        for (const char *szSet : {"evil]", "evil] [forged", "[x]"}) {
            EXPECT_EQ(kind.write(nullptr, szSet, psh), 0) << szSet;
        }
        EXPECT_EQ(SetNames(kind.type), (std::vector<std::string>{"evil]", "evil] [forged", "[x]"}));
        // Renamed under its own bracketed name.
        EXPECT_EQ(kind.write("evil] [forged", "y]", psh), 0);
        EXPECT_EQ(SetNames(kind.type), (std::vector<std::string>{"evil]", "y]", "[x]"}));
        QLIBCSzHashFree(psh);
    }
}

TEST(BackupConfFreeAll, BadTypeFreesNothing)
{
    // A null array with type 0 is only called to see it return.
    QORVBackupConfFreeAll(nullptr, 1, 0);
    void *array[1] = {nullptr};
    // 7 is no backup type: FreeAll logs it and frees nothing, so the stack array is never handed
    // to free.
    QORVBackupConfFreeAll(array, 1, 7);
    EXPECT_TRUE(fixture::SyslogHas("Failed to free backup conf struct due to bad backup type [7]!"));
}

} // namespace

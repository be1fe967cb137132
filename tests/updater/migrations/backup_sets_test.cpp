// Migrations of the backup configuration: the old USB backup becomes the
// local set with its job, shared folder names become folder paths in all
// three set files, the server field of network sets loses its "*", and
// the rsync daemon gains its character set. Each case runs the real
// updater from a row's build over the migrated system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_tree.h"

namespace
{

using fixture::StoredPassword;

// Shared by the old and expected trees of the first USB case, so the two differ only in the job
// rows that follow it. The qorvusbbkp row with the fields 0 2 * * 1,3 is gone from its place, and
// a qorvlocalbkp -a "MyBackupSet" row with the same schedule comes after the untouched
// qorvcheckpkg row.
const std::string kCrontab = "@@ file /etc/crontab esc\n"
                             "MAILTO=\"\"\n"
                             "PATH=/sbin:/bin:/usr/sbin:/usr/bin\n"
                             "#minute\\thour\\tmday\\tmonth\\twday\\twho\\tcommand\n"
                             "0\\t0\\t*\\t*\\t*\\troot\\t/usr/qorv/bin/qorvlogrotate\n";

// The network sets name their default destination after the host and its
// first interface.
void Eth0Up()
{
    // Given as setUp to each network-set case, with Eth0Down as its tearDown, so the link state
    // does not carry into the cases that follow.
    fixture::SetLinkUp("eth0");
}
// Prefixed to the old tree of each network-set case so eth0 has a fixed static address for the
// host's default destination; it appears in no expected tree.
const std::string kStaticEth0 =
    "@@ file /etc/sysconfig/network-scripts/ifcfg-eth0\n"
    "DEVICE=eth0\nBOOTPROTO=static\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\nONBOOT=yes\n";
void Eth0Down()
{
    // Passes false to put eth0 back down, undoing Eth0Up.
    fixture::SetLinkUp("eth0", false);
}

} // namespace

// All three cases start from build 681 with no local set file and with maxshares given in the
// defaults file. Each USB key a case held is listed with a leading '-' in the expected tree, which
// marks it as removed; the second case held none, so it lists none.
TEST(BackupSetMigrations, UsbBackupBecomesTheLocalSet)
{
    // The last run comes from the identifier's leading digits: "20100304050607-0011" gives
    // last_bkp_time "2010/03/04 05:06", without the seconds, while dest_id keeps the whole
    // identifier. The third case shows that an identifier without those digits leaves the time
    // empty. Folder names "music,photo" become "/music:/photo".
    fixture::CheckMigrationCases({
        {.name = "folders, last run and job of the USB backup",
         .build = 681,
         .old = "@@ absent /etc/qorvlocalbkp.conf\n"
                "@@ keys /etc.defaults/qorvinfo.conf\nmaxshares=\"256\"\n"
                "@@ keys /etc/qorvinfo.conf\nusbbkpshares=\"music,photo\"\nusbbkpid=\"20100304050607-0011\"\n"
                "usbbkpresult=\"success\"\n" +
                kCrontab + "0\\t2\\t*\\t*\\t1,3\\troot\\t/usr/qorv/bin/qorvusbbkp\n" +
                "30\\t3\\t*\\t*\\t0\\troot\\t/usr/qorv/bin/qorvcheckpkg\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-usbbkpshares\n-usbbkpid\n-usbbkpresult\n"
                     "@@ file /etc/qorvlocalbkp.conf 0600\n"
                     "\n[MyBackupSet]\n\tincrbkp=\"0\"\n\tlast_bkp_time=\"2010/03/04 05:06\"\n"
                     "\tdest_id=\"20100304050607-0011\"\n\tlast_bkp_result=\"success\"\n\tdest_type=\"usbbkp\"\n"
                     "\tbkp_folders=\"/music:/photo\"\n\tbkp_apps=\"\"\n\tdest_share=\"usbbackup\"\n"
                     "\tmaxConfVersion=\"0\"\n" +
                     kCrontab + "30\\t3\\t*\\t*\\t0\\troot\\t/usr/qorv/bin/qorvcheckpkg\n" +
                     "0\\t2\\t*\\t*\\t1,3\\troot\\t/usr/qorv/bin/qorvlocalbkp -a \"MyBackupSet\"\n",
         .logged = {"UpdateLocalbkp, err=0"}},
        {.name = "no folders named, no internal shared folder, no job: an empty list, no last run",
         .build = 681,
         .old = "@@ absent /etc/qorvlocalbkp.conf\n"
                "@@ keys /etc.defaults/qorvinfo.conf\nmaxshares=\"256\"\n",
         .expected = "@@ file /etc/qorvlocalbkp.conf 0600\n"
                     "\n[MyBackupSet]\n\tincrbkp=\"0\"\n\tlast_bkp_time=\"\"\n\tdest_id=\"\"\n"
                     "\tlast_bkp_result=\"\"\n\tdest_type=\"usbbkp\"\n\tbkp_folders=\"\"\n\tbkp_apps=\"\"\n"
                     "\tdest_share=\"usbbackup\"\n\tmaxConfVersion=\"0\"\n",
         .logged = {"UpdateLocalbkp, err=0"}},
        {.name = "an identifier that does not start with the run's time: the last run stays undated",
         .build = 681,
         .old = "@@ absent /etc/qorvlocalbkp.conf\n"
                "@@ keys /etc.defaults/qorvinfo.conf\nmaxshares=\"256\"\n"
                "@@ keys /etc/qorvinfo.conf\nusbbkpid=\"usbdisk-0011\"\nusbbkpresult=\"success\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-usbbkpid\n-usbbkpresult\n"
                     "@@ file /etc/qorvlocalbkp.conf 0600\n"
                     "\n[MyBackupSet]\n\tincrbkp=\"0\"\n\tlast_bkp_time=\"\"\n\tdest_id=\"usbdisk-0011\"\n"
                     "\tlast_bkp_result=\"success\"\n\tdest_type=\"usbbkp\"\n\tbkp_folders=\"\"\n\tbkp_apps=\"\"\n"
                     "\tdest_share=\"usbbackup\"\n\tmaxConfVersion=\"0\"\n",
         .logged = {"UpdateLocalbkp, err=0"}},
    });
}

// Covers the three set files: network sets from build 1565, and local and S3 sets from build 2173.
TEST(BackupSetMigrations, SharedFolderNamesBecomeFolderPaths)
{
    // toA's starred server equals its bkp_ip and ends up empty, while toB's differs from bkp_ip
    // and only loses the star. toA's bkp_shares turns into bkp_folders among the keys the writer
    // adds. toB already has bkp_folders, so "/docs" stays and bkp_shares "old" is dropped, as in
    // the local [Second] set. The third case has no expected tree: the failing local file ends the
    // row with exit 255, and the S3 file after it keeps its bkp_shares.
    fixture::CheckMigrationCases({
        {.name = "network sets: server field and folders, an empty folder list written by the server row",
         .build = 1565,
         .old = kStaticEth0 + "@@ file /etc/qorvnetbkp.conf 0600\n"
                              "[toA]\n\tbkp_server=\"*10.0.0.5\"\n\tbkp_ip=\"10.0.0.5\"\n\tbkp_shares=\"music,photo\"\n"
                              "\tdata_version=\"kxm_3_1\"\n"
                              "[toB]\n\tbkp_server=\"*10.0.0.5\"\n\tbkp_ip=\"10.0.0.6\"\n\tbkp_folders=\"/docs\"\n"
                              "\tbkp_shares=\"old\"\n\tdata_version=\"kxm_3_1\"\n",
         // A rewritten set keeps the order of the keys it held; the keys
         // the writer adds follow.
         .expected = "@@ file /etc/qorvnetbkp.conf 0600\n"
                     "[toA]\n\tbkp_server=\"\"\n\tbkp_ip=\"10.0.0.5\"\n\tdata_version=\"kxm_3_1\"\n"
                     "\tincrbkp=\"0\"\n\tserver_type=\"1\"\n\tlast_bkp_time=\"\"\n\tssh=\"0\"\n"
                     "\tlast_bkp_user=\"\"\n\tdata_compression=\"0\"\n\tlast_bkp_status=\"-1\"\n\tserver_pass2=\"\"\n"
                     "\tbkp_module=\"\"\n\tbandwidthlimit=\"0\"\n\tbkp_folders=\"/music:/photo\"\n\tbkp_apps=\"\"\n"
                     "\tblockbkp=\"0\"\n\tbkp_auth_user=\"\"\n\tserver_pass=\"\"\n\tmaxConfVersion=\"1\"\n"
                     "[toB]\n\tbkp_server=\"10.0.0.5\"\n\tbkp_ip=\"10.0.0.6\"\n\tbkp_folders=\"/docs\"\n"
                     "\tdata_version=\"kxm_3_1\"\n\tincrbkp=\"0\"\n\tserver_type=\"1\"\n\tlast_bkp_time=\"\"\n"
                     "\tssh=\"0\"\n\tlast_bkp_user=\"\"\n\tdata_compression=\"0\"\n\tlast_bkp_status=\"-1\"\n"
                     "\tserver_pass2=\"\"\n\tbkp_module=\"\"\n\tbandwidthlimit=\"0\"\n\tbkp_apps=\"\"\n"
                     "\tblockbkp=\"0\"\n\tbkp_auth_user=\"\"\n\tserver_pass=\"\"\n\tmaxConfVersion=\"1\"\n",
         .logged = {"UpdateNetbkpConfigServerName, retVal: 0"},
         .setUp = Eth0Up,
         .tearDown = Eth0Down},
        {.name = "local and S3 sets; a set with folders keeps them",
         .build = 2173,
         .old = "@@ file /etc/qorvlocalbkp.conf 0600\n"
                "[MyBackupSet]\n\tdest_type=\"usbbkp\"\n\tbkp_shares=\"music\"\n"
                "[Second]\n\tdest_type=\"internal\"\n\tbkp_folders=\"/photo\"\n\tbkp_shares=\"video\"\n"
                "@@ file /etc/qorvnetbkps3.conf 0600\n"
                "[toS3]\n\tbucket_name=\"b1\"\n\tbkp_shares=\"music,photo,video\"\n",
         .expected = "@@ file /etc/qorvlocalbkp.conf 0600\n"
                     "[MyBackupSet]\n\tdest_type=\"usbbkp\"\n\tbkp_folders=\"/music\"\n"
                     "[Second]\n\tdest_type=\"internal\"\n\tbkp_folders=\"/photo\"\n"
                     "@@ file /etc/qorvnetbkps3.conf 0600\n"
                     "[toS3]\n\tbucket_name=\"b1\"\n\tbkp_folders=\"/music:/photo:/video\"\n"},
        {.name = "a set with neither list fails its file; the later files stay",
         .build = 2173,
         .old = "@@ file /etc/qorvlocalbkp.conf 0600\n[Empty]\n\tdest_type=\"usbbkp\"\n"
                "@@ file /etc/qorvnetbkps3.conf 0600\n[toS3]\n\tbkp_shares=\"music\"\n",
         .exitCode = 255,
         .logged = {"Fail to convert bkp_share to bkp_folder in /etc/qorvlocalbkp.conf",
                    "Failed to UpdateLocalBkpConf"}},
    });
}

// Build 1237 over sets whose secrets are written with StoredPassword; with no expected tree, both
// set files must come out unchanged.
TEST(BackupSetMigrations, NetworkSetSecretsStayReadable)
{
    // notLogged covers both the plain secret and its stored form, so neither may reach the log
    // even though both conversions report err 0.
    fixture::CheckMigrationCases({
        {.name = "server password and S3 secret key read the same: the sets stay as they are",
         .build = 1237,
         .old = kStaticEth0 +
                "@@ file /etc/qorvnetbkp.conf 0600\n"
                "[toA]\n\tbkp_server=\"nas2\"\n\tbkp_ip=\"10.0.0.5\"\n\tbkp_folders=\"/music\"\n"
                "\tserver_pass2=\"" +
                StoredPassword("secret42") +
                "\"\n\tdata_version=\"kxm_3_1\"\n"
                "@@ file /etc/qorvnetbkps3.conf 0600\n"
                "[toS3]\n\tbucket_name=\"b1\"\n\tbkp_folders=\"/music\"\n\tsecretkey=\"" +
                StoredPassword("s3key") + "\"\n",
         .logged = {"UpdateNetbkpConf, err: 0", "UpdateS3NetbkpConf, err: 0"},
         .notLogged = {"secret42", StoredPassword("secret42"), "s3key", StoredPassword("s3key")},
         .setUp = Eth0Up,
         .tearDown = Eth0Down},
    });
}

// Build 1100 adds a charset line to the rsync daemon file unless one with the same value is
// already there.
TEST(BackupSetMigrations, RsyncDaemonServesUtf8)
{
    // The common body of all three cases; each case appends to it, so the old and expected texts
    // are built from one string.
    const std::string conf = "@@ file /etc/rsyncd.conf\nuid = root\nauth users = root\n"
                             "secrets file = /etc/rsyncd.secrets\n";
    // The match ignores case, so "charset = UTF-8" leaves the file as it is (no expected tree).
    // Any other value, such as cp1252, is kept and followed by a second charset line at the end.
    fixture::CheckMigrationCases({
        {.name = "the line is added at the end",
         .build = 1100,
         .old = conf,
         .expected = conf + "charset = utf-8\n",
         .logged = {"UpdateAddRsyncCharSetInfo"}},
        {.name = "upper case counts", .build = 1100, .old = conf + "charset = UTF-8\n"},
        {.name = "another character set gets the line all the same",
         .build = 1100,
         .old = conf + "charset = cp1252\n",
         .expected = conf + "charset = cp1252\ncharset = utf-8\n"},
    });
}

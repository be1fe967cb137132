// Migrations of single keys of the info file, flag files and the inetd
// table: each case lays out the migrated system with a few old files, runs
// the real updater from the row's build and compares every configuration
// folder with the hand-written tree it should leave.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <optional>

#include "fixture_hardware.h"
#include "fixture_tree.h"

// The high port is cut to low + 127 once the range, counted inclusively, passes 128 ports: 100 to
// 300 is 201 ports and 100 to 228 is 129, both ending at 227; 100 to 227 is exactly 128 and stays.
// Without ftplowport neither key is touched, whatever ftphighport holds.
TEST(InfoKeyMigrations, FtpPassiveRangeHoldsAtMost128Ports)
{
    fixture::CheckMigrationCases({
        {.name = "a range of 201 ports ends 127 after its low port",
         .build = 659,
         .old = "@@ keys /etc/qorvinfo.conf\nftplowport=\"100\"\nftphighport=\"300\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nftphighport=\"227\"\n",
         .logged = {"UpdateFTPPassivePortRange, err=0"}},
        {.name = "128 ports stay",
         .build = 659,
         .old = "@@ keys /etc/qorvinfo.conf\nftplowport=\"100\"\nftphighport=\"227\"\n"},
        {.name = "129 ports become 128",
         .build = 659,
         .old = "@@ keys /etc/qorvinfo.conf\nftplowport=\"100\"\nftphighport=\"228\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nftphighport=\"227\"\n"},
        {.name = "no low port: the server's default range is left alone",
         .build = 659,
         .old = "@@ keys /etc/qorvinfo.conf\n-ftplowport\nftphighport=\"60000\"\n"},
        {.name = "no range at all", .build = 659, .old = "@@ keys /etc/qorvinfo.conf\n-ftplowport\n-ftphighport\n"},
    });
}

// runHTTPS yes carries over to runWebHTTPS; when runHTTPS is missing, runWebHTTPS becomes no even
// though it read yes, the missing key is logged, and the case expects no failed exit.
TEST(InfoKeyMigrations, HttpsSwitchMovesToItsNewKey)
{
    fixture::CheckMigrationCases({
        {.name = "the old switch on",
         .build = 1537,
         .old = "@@ keys /etc/qorvinfo.conf\nrunHTTPS=\"yes\"\n-runWebHTTPS\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nrunWebHTTPS=\"yes\"\n",
         .logged = {"UpdateHttpsSetting, err: 0"}},
        {.name = "no old switch: off",
         .build = 1537,
         .old = "@@ keys /etc/qorvinfo.conf\n-runHTTPS\nrunWebHTTPS=\"yes\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nrunWebHTTPS=\"no\"\n",
         .logged = {"Not found [runHTTPS] in [/etc/qorvinfo.conf]"}},
    });
}

// Numbers map to three-letter codes: 932 jpn, 437 enu, 852 plk, 866 rus, 936 chs, 949 krn, 950
// cht, 1254 trk. codepage_apple is removed outright. Values that already are codes, such as jpn or
// utf8, stay; a missing key, 93200000 or x932 each become enu.
TEST(InfoKeyMigrations, CodePageNumbersBecomeLanguageCodes)
{
    // From build 807 the telnet row runs too: it moves "runtelnet" to the
    // end, behind any key the code-page row appends.
    fixture::CheckMigrationCases({
        {.name = "Windows code-page numbers",
         .build = 807,
         .old =
             "@@ keys /etc/qorvinfo.conf\ncodepage=\"932\"\ncodepage_mediaservice=\"437\"\ncodepage_apple=\"10001\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\ncodepage=\"jpn\"\ncodepage_mediaservice=\"enu\"\n-codepage_apple\n",
         .logged = {"UpgradeCodePageByKey", "UpgradeCodePage"}},
        {.name = "every number of the map",
         .build = 807,
         .old = "@@ keys /etc/qorvinfo.conf\ncodepage=\"852\"\ncodepage_mediaservice=\"866\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\ncodepage=\"plk\"\ncodepage_mediaservice=\"rus\"\n"},
        {.name = "936 and 949",
         .build = 807,
         .old = "@@ keys /etc/qorvinfo.conf\ncodepage=\"936\"\ncodepage_mediaservice=\"949\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\ncodepage=\"chs\"\ncodepage_mediaservice=\"krn\"\n"},
        {.name = "950 and 1254",
         .build = 807,
         .old = "@@ keys /etc/qorvinfo.conf\ncodepage=\"950\"\ncodepage_mediaservice=\"1254\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\ncodepage=\"cht\"\ncodepage_mediaservice=\"trk\"\n"},
        {.name = "language codes of a migrated system stay",
         .build = 807,
         .old = "@@ keys /etc/qorvinfo.conf\ncodepage=\"jpn\"\ncodepage_mediaservice=\"utf8\"\n"},
        {.name = "no code page, or one too long to be a number, is the Western one",
         .build = 807,
         .old = "@@ keys /etc/qorvinfo.conf\n-codepage\ncodepage_mediaservice=\"93200000\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-runtelnet\ncodepage=\"enu\"\ncodepage_mediaservice=\"enu\"\n"
                     "runtelnet=\"no\"\n"},
        {.name = "text that is no number",
         .build = 807,
         .old = "@@ keys /etc/qorvinfo.conf\ncodepage=\"x932\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\ncodepage=\"enu\"\n"},
    });
}

// Each row only creates an empty flag file for another program to find. The walk from 1000 starts
// below both rows' builds, 1312 and 1598, and creates both files.
TEST(InfoKeyMigrations, MarkersForTheUpgradesOfOtherPrograms)
{
    fixture::CheckMigrationCases({
        {.name = "network-backup data format",
         .build = 1598,
         .old = "@@ absent /var/spool/update_data_format\n",
         .expected = "@@ file /var/spool/update_data_format\n",
         .logged = {"UpgradeNetBackupDataFormat"}},
        {.name = "extended attributes",
         .build = 1312,
         .old = "@@ absent /var/spool/qorveaupgrade.init\n",
         .expected = "@@ file /var/spool/qorveaupgrade.init\n",
         .logged = {"UpgradeEA, err = 0"}},
        {.name = "both, from an older build",
         .build = 1000,
         .old = "@@ absent /var/spool/update_data_format\n@@ absent /var/spool/qorveaupgrade.init\n",
         .expected = "@@ file /var/spool/update_data_format\n@@ file /var/spool/qorveaupgrade.init\n"},
    });
}

// A folder at the path cannot be unlinked: the errno is logged, the row returns -1, the step for
// 2636 is reported failed and the updater exits 255.
TEST(InfoKeyMigrations, ObsoleteManagementToolConfigurationGoes)
{
    fixture::CheckMigrationCases({
        {.name = "deleted on any walk",
         .build = 2636,
         .old = "@@ file /usr/qorv/etc/manutil.conf 0600\nport=\"8000\"\n",
         .expected = "@@ absent /usr/qorv/etc/manutil.conf\n",
         .logged = {"UpdateUnlinkManUtil, err: 0"}},
        {.name = "a folder in its place cannot be deleted",
         .build = 2636,
         .old = "@@ file /usr/qorv/etc/manutil.conf/keep\n",
         .exitCode = 255,
         .logged = {"Failed to update [/usr/qorv/etc/manutil.conf], errno=", "UpdateUnlinkManUtil, err: -1",
                    "failed to update config for version: 2636"}},
    });
}

// The rename runs only on the before_network_start event: MTUValue's value goes to eth0_mtu and
// the old key is removed. Without MTUValue an existing eth0_mtu of 4000 is kept and the row still
// reports 0. On the default event the row neither runs nor logs, and only the telnet row's
// reordering shows in the tree.
TEST(InfoKeyMigrations, MtuKeyOfTheFirstPortIsRenamed)
{
    fixture::CheckMigrationCases({
        {.name = "the old key's value moves",
         .event = "before_network_start",
         .build = 547,
         .old = "@@ keys /etc/qorvinfo.conf\nMTUValue=\"9000\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\neth0_mtu=\"9000\"\n-MTUValue\n",
         .logged = {"UpdateMTUKey, err=0"}},
        {.name = "no old key: nothing to move",
         .event = "before_network_start",
         .build = 547,
         .old = "@@ keys /etc/qorvinfo.conf\neth0_mtu=\"4000\"\n",
         .logged = {"UpdateMTUKey, err=0"}},
        {.name = "the network rows do not run on the services' event",
         .build = 547,
         .old = "@@ keys /etc/qorvinfo.conf\nMTUValue=\"9000\"\n",
         // The telnet row of that event moves "runtelnet" behind the old key.
         .expected = "@@ keys /etc/qorvinfo.conf\n-runtelnet\nruntelnet=\"no\"\n",
         .notLogged = {"UpdateMTUKey"}},
    });
}

// When a bond is the unit's only interface up, eth0_mtu is copied to bond0_mtu unless bond0_mtu is
// already set; without a bond, or with eth0 up as well, nothing changes.
TEST(InfoKeyMigrations, BondTakesTheMtuOfTheFirstPort)
{
    // The unit runs on "bond0" when it is the only interface up that is no
    // bond slave: the other end of the sandbox's veth plays the bond.
    auto bond = [] {
        // Renaming the veth peer gives the sandbox a link named bond0; it must also be up to
        // count.
        fixture::RenameLink("eth0-peer", "bond0");
        fixture::SetLinkUp("bond0");
    };
    // Bringing eth0 up too leaves two interfaces up, the case in which no bond MTU is written.
    auto bondAndPort = [bond] {
        bond();
        fixture::SetLinkUp("eth0");
    };
    // Links go down before the rename back, since Linux refuses to rename an interface that is up;
    // this returns the sandbox to eth0-peer for the next case.
    auto noBond = [] {
        fixture::SetLinkUp("eth0", false);
        fixture::SetLinkUp("bond0", false);
        fixture::RenameLink("bond0", "eth0-peer");
    };
    fixture::CheckMigrationCases({
        {.name = "a unit on a bond without its MTU",
         .event = "before_network_start",
         .build = 865,
         .old = "@@ keys /etc/qorvinfo.conf\neth0_mtu=\"9000\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nbond0_mtu=\"9000\"\n",
         .logged = {"UpgradeBondMTUKey, err=0"},
         .setUp = bond,
         .tearDown = noBond},
        {.name = "the bond's own MTU stays",
         .event = "before_network_start",
         .build = 865,
         .old = "@@ keys /etc/qorvinfo.conf\nbond0_mtu=\"1500\"\neth0_mtu=\"9000\"\n",
         .setUp = bond,
         .tearDown = noBond},
        {.name = "no bond",
         .event = "before_network_start",
         .build = 865,
         .old = "@@ keys /etc/qorvinfo.conf\neth0_mtu=\"9000\"\n"},
        {.name = "a second interface up: no bond of its own",
         .event = "before_network_start",
         .build = 865,
         .old = "@@ keys /etc/qorvinfo.conf\neth0_mtu=\"9000\"\n",
         .setUp = bondAndPort,
         .tearDown = noBond},
    });
}

// The key is removed when present. The second case lays out nothing: with the key absent, the row
// must not log a removal failure.
TEST(InfoKeyMigrations, MailTestKeyGoes)
{
    fixture::CheckMigrationCases({
        {.name = "present",
         .build = 902,
         .old = "@@ keys /etc/qorvinfo.conf\neventtest=\"1\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-eventtest\n",
         .logged = {"UpdateRemoveMailTestKey"}},
        {.name = "absent on most units: nothing to do is success",
         .build = 902,
         .notLogged = {"Fail to remove key [eventtest]"}},
    });
}

// A telnet entry, even after leading blanks, sets runtelnet yes; telnetd or no inetd table gives
// no. The old telnet key is dropped and runtelnet is written last. Entries commented out as
// #telnet, with or without blanks before the #, are removed, while "# telnet", with a blank after
// the #, is kept.
TEST(InfoKeyMigrations, TelnetStateMovesOutOfTheInetdTable)
{
    // esc lets the tree write tabs as \t. Each line tests one rule: a live telnet entry indented
    // by blanks, two #telnet lines, one after a tab, a "# telnet" line and an unrelated ftp entry.
    const std::string inetd = "@@ file /etc/inetd.conf 0640 0:4 esc\n"
                              "# services\n"
                              "   telnet\\tstream\\ttcp\\tnowait\\troot\\t/usr/sbin/telnetd\\ttelnetd\n"
                              "#telnet\\tstream\\ttcp\\tnowait\\troot\\t/usr/sbin/telnetd.old\\ttelnetd\n"
                              "\\t#telnet\\tstream\\ttcp\\tnowait\\troot\\t/usr/sbin/telnetd.new\\ttelnetd\n"
                              "# telnet\\tstream\\ttcp\\tnowait\\troot\\t/usr/sbin/telnetd\\ttelnetd\n"
                              "ftp\\tstream\\ttcp\\tnowait\\troot\\t/usr/bin/ftpd\\tftpd -l\n";
    // A missing table is not a success: runtelnet is still set to no, yet the row returns 1 and
    // the step for 1074 fails with exit 255.
    fixture::CheckMigrationCases({
        {.name = "telnet on: its line stays, blanks and all; the commented-out entries go",
         .build = 1074,
         .old = inetd + "@@ keys /etc/qorvinfo.conf\ntelnet=\"1\"\n",
         .expected = "@@ file /etc/inetd.conf 0640 0:4 esc\n"
                     "# services\n"
                     "   telnet\\tstream\\ttcp\\tnowait\\troot\\t/usr/sbin/telnetd\\ttelnetd\n"
                     "# telnet\\tstream\\ttcp\\tnowait\\troot\\t/usr/sbin/telnetd\\ttelnetd\n"
                     "ftp\\tstream\\ttcp\\tnowait\\troot\\t/usr/bin/ftpd\\tftpd -l\n"
                     "@@ keys /etc/qorvinfo.conf\n-telnet\n-runtelnet\nruntelnet=\"yes\"\n",
         .logged = {"UpdateAddRunTelnetInQorvinfo, err: 0"}},
        {.name = "a longer service name is not telnet",
         .build = 1074,
         .old = "@@ file /etc/inetd.conf esc\ntelnetd\\tstream\\ttcp\\tnowait\\troot\\t/usr/sbin/telnetd\\ttelnetd\n"
                "@@ keys /etc/qorvinfo.conf\nruntelnet=\"yes\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nruntelnet=\"no\"\n"},
        {.name = "telnet followed by a blank counts",
         .build = 1074,
         .old = "@@ file /etc/inetd.conf\ntelnet stream tcp nowait root /usr/sbin/telnetd telnetd",
         .expected = "@@ keys /etc/qorvinfo.conf\nruntelnet=\"yes\"\n"},
        {.name = "no inetd table: off, and the row fails",
         .build = 1074,
         .old = "@@ absent /etc/inetd.conf\n@@ keys /etc/qorvinfo.conf\n-runtelnet\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nruntelnet=\"no\"\n",
         .exitCode = 255,
         .logged = {"UpdateAddRunTelnetInQorvinfo, err: 1", "update config for version: 1074"}},
    });
}

TEST(InfoKeyMigrations, InetdTableThatCannotBeReplacedStaysWhole)
{
    // A file mounted over the table: the copy succeeds, the rename cannot.
    fixture::CheckMigrationCases(
        {{.name = "rename refused",
          .build = 1074,
          .exitCode = 255,
          .logged = {"failed to rename /etc/inetd.conf", "UpdateAddRunTelnetInQorvinfo, err: 1"},
          .setUp =
              [] {
                  // The table holds a commented-out telnet entry, which the row would otherwise
                  // remove; with no expected tree it must still be there after the refused rename.
                  fixture::WriteFile("/run/inetd.conf",
                                     "#telnet\tstream\ttcp\tnowait\troot\t/usr/sbin/telnetd\ttelnetd\n");
                  // The bind mount makes /etc/inetd.conf a mount point, and rename onto a mount
                  // point fails with EBUSY. An ASSERT inside the lambda returns only from the
                  // set-up.
                  ASSERT_EQ(mount("/run/inetd.conf", "/etc/inetd.conf", nullptr, MS_BIND, nullptr), 0);
              },
          .tearDown = [] { umount("/etc/inetd.conf"); }}});
}

// Every case exits with 255 from that earlier row, yet the misspelling is still rewritten; the
// lowercase variant is left as it was, and a missing key fails when it is read.
TEST(InfoKeyMigrations, MisspeltTimeZoneIsCorrected)
{
    // The zone is applied again earlier in the walk than the name is
    // corrected: a name that names no zone file fails that row.
    fixture::CheckMigrationCases({
        {.name = "the misspelling",
         .build = 1911,
         .old = "@@ keys /etc/qorvinfo.conf\ntimezone=\"Ekaterinberg\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\ntimezone=\"Ekaterinburg\"\n",
         .exitCode = 255,
         .logged = {"update zoneinfo: Ekaterinberg", "set timezone failed"}},
        {.name = "another case of letters is no match",
         .build = 1911,
         .old = "@@ keys /etc/qorvinfo.conf\ntimezone=\"ekaterinberg\"\n",
         .exitCode = 255},
        {.name = "no time zone",
         .build = 1911,
         .old = "@@ keys /etc/qorvinfo.conf\n-timezone\n",
         .exitCode = 255,
         .logged = {"get timezone failed"}},
    });
}

// With /.WEBINST_OK absent, configured becomes no unless /.GRINST_OK is a regular file; a folder
// of that name does not count, and with the file present the row does not even log.
TEST(InfoKeyMigrations, ConfiguredFlagAfterAnInstallationWithoutMarker)
{
    fixture::CheckMigrationCases({
        {.name = "no marker: the wizard runs again",
         .event = "before_space_assemble",
         .build = 2600,
         .old = "@@ absent /.WEBINST_OK\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nconfigured=\"no\"\n",
         .logged = {"[MigrateSetConfigureToNo] Success to set 'configured' of /etc/qorvinfo.conf to no"}},
        {.name = "a folder is no marker",
         .event = "before_space_assemble",
         .build = 2600,
         .old = "@@ absent /.WEBINST_OK\n@@ dir /.GRINST_OK\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nconfigured=\"no\"\n"},
        {.name = "a group installation's marker",
         .event = "before_space_assemble",
         .build = 2600,
         .old = "@@ absent /.WEBINST_OK\n@@ file /.GRINST_OK\n",
         .notLogged = {"MigrateSetConfigureToNo"}},
    });
}

// maxlanport is copied from the model defaults under /etc.defaults into /etc; a defaults file
// without it fails the row and the updater exits 255.
TEST(InfoKeyMigrations, LanPortCountFollowsTheModel)
{
    fixture::CheckMigrationCases({
        {.name = "copied from the model",
         .event = "before_network_start",
         .build = 2600,
         .old = "@@ keys /etc.defaults/qorvinfo.conf\nmaxlanport=\"2\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nmaxlanport=\"2\"\n",
         .logged = {"[MigrateCheckInfoMaxLanPort] Success !"}},
        {.name = "a model without the count",
         .event = "before_network_start",
         .build = 2600,
         .old = "@@ keys /etc.defaults/qorvinfo.conf\n-maxlanport\n",
         .exitCode = 255,
         .logged = {"[MigrateCheckInfoMaxLanPort] failed to get maxlanport from /etc.defaults/qorvinfo.conf",
                    "[MigrateCheckInfoMaxLanPort] Failed !"}},
    });
}

TEST(InfoKeyMigrations, FanSpeedTypeFollowsTheModelsFanTable)
{
    // The hardware daemon is a child of the test that records its signals;
    // each case checks what the first run told it.
    std::optional<fixture::SignalDaemon> daemon;
    // Each case starts a fresh daemon in setUp and destroys it in tearDown, so the signals checked
    // are only those of that case.
    auto startDaemon = [&daemon] { daemon.emplace("/var/run/dazev.pid"); };
    // toldOnce expects exactly one signal, numbered 46; toldNothing expects none.
    auto toldOnce = [&daemon] { EXPECT_EQ(daemon->Signals(), std::vector<int>{46}); };
    auto toldNothing = [&daemon] { EXPECT_EQ(daemon->Signals(), std::vector<int>{}); };
    auto stopDaemon = [&daemon] { daemon.reset(); };
    // dualMode marks defaults that support the dual fan mode; olderModel adds a unique key naming
    // the one model whose speed follows the older rule.
    const std::string dualMode = "@@ keys /etc.defaults/qorvinfo.conf\nsupport_fan_adjust_dual_mode=\"yes\"\n";
    const std::string olderModel = dualMode + "unique=\"quorvane_88f6281_ds109\"\n";
    // With the base defaults nothing is written or signalled; dual mode no gives low. The older
    // model gets high when unset and keeps a set speed. Other dual-mode models turn low into
    // low_stop, keep low_stop, and turn high or an unset speed into low. The daemon is signalled
    // whenever a value is written, and also when low_stop is kept; missing defaults fail with -1
    // and no signal.
    fixture::CheckMigrationCases({
        {.name = "no dual fan mode: nothing",
         .build = 1507,
         .old = "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"high\"\n",
         .logged = {"UpdateDefaultFanSpeedType, err: 0"},
         .setUp = startDaemon,
         .afterRun = toldNothing,
         .tearDown = stopDaemon},
        {.name = "dual fan mode off: low",
         .build = 1507,
         .old = "@@ keys /etc.defaults/qorvinfo.conf\nsupport_fan_adjust_dual_mode=\"no\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"low\"\n",
         .setUp = startDaemon,
         .afterRun = toldOnce,
         .tearDown = stopDaemon},
        {.name = "an older model without a speed: high",
         .build = 1507,
         .old = olderModel,
         .expected = "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"high\"\n",
         .setUp = startDaemon,
         .afterRun = toldOnce,
         .tearDown = stopDaemon},
        {.name = "an older model keeps its speed",
         .build = 1507,
         .old = olderModel + "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"low\"\n",
         .setUp = startDaemon,
         .afterRun = toldNothing,
         .tearDown = stopDaemon},
        {.name = "a newer model's old low is the new low_stop",
         .build = 1507,
         .old = dualMode + "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"low\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"low_stop\"\n",
         .setUp = startDaemon,
         .afterRun = toldOnce,
         .tearDown = stopDaemon},
        {.name = "low_stop met again stays",
         .build = 1507,
         .old = dualMode + "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"low_stop\"\n",
         .setUp = startDaemon,
         .afterRun = toldOnce,
         .tearDown = stopDaemon},
        {.name = "a newer model at high becomes low, and low_stop on the next walk",
         .build = 1507,
         .old = dualMode + "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"high\"\n",
         .expected = "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"low\"\n",
         .setUp = startDaemon,
         .afterRun = toldOnce,
         .tearDown = stopDaemon,
         // The walk cannot tell the low it wrote from an old one.
         .secondRun = "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"low_stop\"\n"},
        {.name = "a newer model without a speed: low",
         .build = 1507,
         .old = dualMode,
         .expected = "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"low\"\n",
         .setUp = startDaemon,
         .afterRun = toldOnce,
         .tearDown = stopDaemon,
         .secondRun = "@@ keys /etc/qorvinfo.conf\nfan_config_type_internal=\"low_stop\"\n"},
        {.name = "no readable model defaults: no fan table",
         .build = 1507,
         .old = "@@ absent /etc.defaults/qorvinfo.conf\n",
         .exitCode = 255,
         .logged = {"Cannot get the correct type of fan table", "UpdateDefaultFanSpeedType, err: -1"},
         .setUp = startDaemon,
         .afterRun = toldNothing,
         .tearDown = stopDaemon},
    });
}

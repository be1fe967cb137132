// The migrated system every migration test starts from: a walk of every
// row of both tables, from build 1 and for every event, succeeds on it and
// changes nothing, so what a case sees changed its own old files caused.
#include <gtest/gtest.h>

#include "fixture_tree.h"

TEST(MigratedSystem, AWalkOfEveryRowChangesNothing)
{
    fixture::CheckMigrationCase({
        .name = "every row from build 1",
        .event = "all",
        .build = 1,
        .logged = {"Original version number before upgrade: 1, event: all",
                   // Every row that stands in the tables ran.
                   "UpdateFTPPassivePortRange, err=0", "UpgradePHPUserSetting, err: 0",
                   "UpdatePHPUserSettingDisplayErrors, err: 0", "UpdateAddNewPathToOpenBaseDir, err: 0",
                   "UpdateHttpsSetting, err: 0", "UpdateForceEnablePdoPgsql, err: 0",
                   "UpdatePHPUserSettingSafeModeExecDir, err: 0", "UpdateUsrQorvEtcPreference, err: 0",
                   "UpgradeCodePage", "UpgradeNetBackupDataFormat", "UpdateUnlinkManUtil, err: 0",
                   "UpdateUnlinkOldPHPConf, err: 0", "UpdateMTUKey, err=0", "UpgradeBondMTUKey, err=0",
                   "UpdateRemoveMailTestKey", "UpdateAddRunTelnetInQorvinfo, err: 0", "UpgradeEA, err = 0",
                   "[MigrateCheckInfoMaxLanPort] Success !", "UpdateDefaultFanSpeedType, err: 0",
                   "UpdateAddEtcDefToOpenBaseDir, err=0", "UpdateForceEnableMbstring, err=0",
                   "UpdateForceEnableCurl, err=0", "Disable php extension [ZendGuardLoader.so]",
                   "Disable php extension [intl.so]", "UpdateNTPServer, err: 0", "UpdateCrondConf",
                   "update zoneinfo: Taipei", "updater: UpdateNtpToNtpd, err=0", "UpdateFirewallConf, err: 0",
                   "UpdateRemoveALB, err: 0", "UpdateSNMPConfigforIPv6, err=0", "UpdateGenerateNewThumbnails, err: 0",
                   "UpdateDropMediaDB, err: 0", "UpdateBackupPgSqlDB, err: 0", "UpdateSqueezeCenter, err: 0",
                   "preserve old syslog file (endian: -1, align: -1)", "UpdateMovePgSQL, err=0"},
        .notLogged = {"failed to update config", "MigrateSetConfigureToNo"},
    });
}

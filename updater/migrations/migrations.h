// The migration steps of the two tables: each takes no argument and returns
// a negative value on failure; each brings one piece of stored
// configuration from an older release to the current one.
#pragma once

// Keys of the info file and flag files.
int UpdateFTPPassivePortRange();
int UpdateHttpsSetting();
int UpgradeCodePage();
void UpgradeCodePageByKey(const char *szKey);
int UpgradeNetBackupDataFormat();
int UpdateDefaultFanSpeedType();
int UpdateUnlinkManUtil();
int UpdateMTUKey();
int UpgradeBondMTUKey();
int UpdateRemoveMailTestKey();
int UpdateAddRunTelnetInQorvinfo();
int UpgradeEA();
int UpdateTimezoneEkaterinburg();
int MigrateSetConfigureToNo();
int MigrateCheckInfoMaxLanPort();

// PHP settings of the web server.
int UpgradePHPUserSetting();
int UpdatePHPUserSettingDisplayErrors();
int UpdateAddNewPathToOpenBaseDir();
int UpdateForceEnablePdoPgsql();
int UpdatePHPUserSettingSafeModeExecDir();
int UpdateAddEtcDefToOpenBaseDir();
int UpdateForceEnableMbstring();
int UpdateUsrQorvEtcPreference();
int UpdateUnlinkOldPHPConf();
int UpdateForceEnableCurl();
int UpdateForceDisableZendGuardLoader();
int UpdateForceDisableIntl();

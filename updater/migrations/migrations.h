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

// Time, NTP and scheduled jobs.
int UpdateNTPServer();
int UpdateDelS2SEntryFromCrontab();
int UpdateCrondConf();
int UpdateZoneInfo();
int UpdateSchedPowerConfig();
int UpdateAutoupdateSchedule();
int UpdateNtpToNtpd();
int UpdateNtpdToNtpClient();
int UpdateNtpConfPreferServer();

// Web server, firewall, SNMP and network files.
int UpdateFirewallConf();
int UpdateRemoveALB();
int UpdateSNMPConfigforIPv6();
int UpdateFirewallPPPoEConf();
int UpdateExtraPortFirewallRules();
int UpdateUPnPRouterConf();
int UpdateMoveServerCACert();
int UpdateApacheAltPortConf();
int UpdateSNMPLocalCommunity();
int UpdateDomainDNSToResolvConf();
int UpdateDDNSHeartbeat();
int MigrateCheckPciWifiConf();

// Local account files, account ids, Windows domain and application
// privileges.
int UpdateSmmspGroup();
int UpdateAddAdminGroup();
int UpdatePasswdUserHomePathSet();
int UpdateUserConfInit();
int UpdateQorvUserAppPrivilegeInit();
int UpdateCreateLetterWharfUsers();
int UpdateRemoveShadowWorldRead();
int UpdateSmbpasswdRemoveSystemUsers();
int RemoveBinderWharfPriv();
int UpdateRenewUidGid();
int UpdateAddDomainAdminUsers();
int MigrateCheckDomainConf();
// 1 when the model supports Windows domains ("supportdomain"), else 0.
int UPDTIsSupportDomain();
// 1 when the unit is a Windows domain member, else 0 (also when the share
// configuration cannot be read).
int UPDTIsDomainEnabled();
// Databases, packages, media and the event logs.
int UpdateGenerateNewThumbnails();
int UpdatePhotoEadirPrivilege();
int UpdateDropMediaDB();
int UpdateBackupPgSqlDB();
int UpdateSqueezeCenter();
int UpdateRemovePackageRcScripts();
int UpdateBackupMailServerConf();
int UpdateMovePgSQL();
int UpdateRecycleBinConf();
int MigrateCheckQorvLog();
// Stored secrets.
int UpdateEncryptPassCode(const char *szStored, int cchStored, char **pszOut);
int StrCryptUpdateFileSecKey(const char *szFile, const char *szSec, const char *szKey);
int UpdateRsyncdSecrets();
int UpdateNetBkp();
int UpdateFileSecKeys();
int UpdateEncryptEventPass();
int UpdateEventPassCrypted();
int UpdateSMSPassword();

// Backup sets and rsync.
int UPDTSharesToFolders(const char *szShares, char *szOut, int cbOut);
int UPDTConvertBkpSharesToFolders(const char *szFile);
int UpdateLocalbkp();
int UpdateAddRsyncCharSetInfo();
int UpdateNetbkpConfigServerName();
int UpdateBkpSharesToBkpFolders();

// File services.
int UPDTAutoBlockFileRead(const char *szPath, char **ppBuf);
void UPDTAutoBlockFileConvert(const char *szPath);
void UPDTFree(void *pBuf);
int UpdateConvertFTPWriteOnly();
int UpdateConvertFTPBlockIP();
int UpdateIPsdenyforIPv6();
int UpdateMigrateISCSIConf();

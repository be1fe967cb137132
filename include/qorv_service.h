// The appliance's built-in services and where their data lives: the
// service table, the service record filled from it, the links in
// "/var/services" through which every service reaches its data on a
// volume, the service id of a share name, the installation of service
// definition files and two PHP settings files of the web service; and the
// placing of a service's data on a volume: choosing the volume, creating
// the share or folder there and moving an "@" or "@database" folder from
// its old volume.
#pragma once

#include <cstdint>

struct QORVVOLINFOLIST;
struct QORVCOPYOPTION;

#define QORV_SERVICE_LINK_DIR "/var/services"
#define QORV_SERVICE_DEF_DIR_SYSTEM "/usr/qorv/etc/services.d"
#define QORV_SERVICE_DEF_DIR_LOCAL "/usr/local/etc/services.d"
#define QORV_PHP_EXTENSION_FILE "/usr/qorv/etc/php/extension.ini"
#define QORV_PHP_USER_SETTING_FILE "/usr/qorv/etc/php/user-setting.ini"

// Service ids: the rows of the service table.
enum : int {
    QORV_SERVICE_WEB = 1,
    QORV_SERVICE_PHOTO = 2,
    QORV_SERVICE_NETBACKUP = 3,
    QORV_SERVICE_DOWNLOAD = 4,
    QORV_SERVICE_VIDEO = 5,
    QORV_SERVICE_MUSIC = 6,
    QORV_SERVICE_MYSQL = 7,
    QORV_SERVICE_SPOOL = 8,
    QORV_SERVICE_SURVEILLANCE = 9,
    QORV_SERVICE_HOMES = 10,
    QORV_SERVICE_PGSQL = 11,
    QORV_SERVICE_MAX = 11,
};

// Where a service keeps its data on a volume (iShareType).
enum : int {
    QORV_SERVICE_SHARE_AT_FOLDER = 0, // "@<name>" at the top of the volume
    QORV_SERVICE_SHARE_SHARED = 1,    // a shared folder "<name>"
    QORV_SERVICE_SHARE_DATABASE = 2,  // "@database/<name>"
};

// Definition folders of QORVServiceConfInstall.
enum : int {
    QORV_SERVICE_CONF_SYSTEM = 1,
    QORV_SERVICE_CONF_LOCAL = 2,
};

// One service, a plain record.
struct QORVSERVICE {
    int32_t iId;             // 1 to 11
    int32_t iLinked;         // 1 when the link points at an existing folder
    char szName[52];         // service name
    char szLinkPath[52];     // full path of the service's link
    char szEnableKey[52];    // key of "/etc/qorvinfo.conf" that switches it on
    char szLinkTarget[52];   // what the link points at, as read back
    char szVolume[52];       // volume of the link target
    char szShareName[128];   // share or folder of the data on the volume
    int32_t iSupported;      // 1 when the model supports the service
    int32_t iShareType;      // QORV_SERVICE_SHARE_*
    int32_t iReserved;       // a table flag no operation reads
    int32_t iVolKindMask;    // volume kinds that may hold the data (0 counts as 1)
    int32_t iFsExcludeMask;  // file-system type codes that may not hold it
    int32_t iExternalVolume; // 1 when the linked volume is a USB or eSATA volume
};
typedef QORVSERVICE *PQORVSERVICE;

// The service-share name table: {share name, service id}, ended by a row
// without a name and the id 12.
struct QORVSERVICESHARENAME {
    const char *szShareName;
    int32_t iId;
};
extern const QORVSERVICESHARENAME QORVServiceShareTable[12];

// Fills the record of service iId (1 to 11). 1 when the service is linked,
// 0 when not, -1 on failure (the record is still filled from the table
// when only reading the link failed).
int QORVServiceSettingGet(int iId, PQORVSERVICE pstService);
// The service id of a share name (without regard to case) when the model
// supports that service, else 0 (0x0D00 for a null or empty name).
int QORVServiceIdGet(const char *szShareName);
// The share or folder of the record's type ("web", "@download",
// "@database/mysql"). 0; -1 for a bad argument or type; when the text does
// not fit, 0x0200 and the length it needs (the buffer is left empty).
int QORVServiceSharePathGet(const QORVSERVICE *pstService, char *szBuf, int cbBuf);

// Points the service's link at szTarget. 0 or -1.
int QORVServiceLinkSet(int iId, const char *szTarget);
// Removes the service's link. 0 (also when there is none) or -1.
int QORVServiceLinkRemove(int iId);
// Reads a link: its target and the target's volume. 1 when the target is
// an existing folder, 0 when it is not or the link does not exist, -1 on
// failure.
int QORVServiceVolumeGetByLink(const char *szLinkPath, char *szTarget, int cbTarget, char *szVolume, int cbVolume);
// Moves service links after a share was created or renamed. 0; -1 with
// 0x0D00 for a null argument.
int QORVServiceShareUpdate(const char *szOldShare, const char *szNewShare, const char *szNewPath);
// 1 when the folder holds nothing but "." and "..", else 0.
int QORVServiceShareDirIsEmpty(const char *szPath);
// Creates the service's share (type 1) or folder (types 0 and 2) at
// szPath. 0 or -1.
int QORVServiceVolumeSet(const QORVSERVICE *pstService, const char *szPath);
// Removes the service's share, or the folder its link points at when that
// is the service's own folder on a volume. 0 or -1.
int QORVServiceShareRemove(const QORVSERVICE *pstService);

// Puts service iId's data on the volume szVolPath (creating its share or
// folder, moving an "@" or "@database" folder from another volume) and
// points its link there. 0 or -1; after a failure the link still points
// at the old data.
int QORVServiceSet(int iId, const char *szVolPath);
// QORVServiceSet on the service's current volume or, when it is not
// linked, on the volume QORVServiceNewVolumeDecide picks. 0 or -1.
int QORVServiceShareLinkSet(int iId);
// QORVServiceShareLinkSet for the id the service-share name table gives
// the name (exact case). -1 for a name not in the table or a null name.
int QORVServiceShareLinkSetByName(const char *szShareName);
// Moves the service's "@" or "@database" folder from its volume to
// szNewVolume (shares are left where they are). 0 or -1: 0x2500 too
// little free space there.
int QORVServiceVolumeChange(const QORVSERVICE *pstService, const char *szNewVolume);
// The volume for the service's data: where it lies already, else the
// first usable mounted and writable volume of an allowed kind. 1 found,
// 0 none (0x8300), -1 on a bad argument or when the search failed and no
// volume was found. A null pVolList lists the mounted volumes for the call.
int QORVServiceNewVolumeDecide(const QORVVOLINFOLIST *pVolList, const QORVSERVICE *pstService, char *szVolume,
                               int cbVolume);
// 1 when the volume may hold service data, else 0: an external volume, or
// an internal one on a model with "supportraidcross" or whose space lies on
// internal disks only.
int ServiceIVolumeUsable(const QORVVOLINFOLIST *pVol);
// The volume that holds the service's data already. 1 found, 0 not, -1.
int QORVServiceDataSearch(const QORVVOLINFOLIST *pVolList, const QORVSERVICE *pstService, char *szVolume, int cbVolume);
// The first mounted, writable volume of an allowed kind and file system on
// which szFolder exists. 1, 0, or -1 for a bad argument.
int ServiceIDataSearchOnVolume(const QORVVOLINFOLIST *pVolList, const char *szFolder, char *szVolume, int cbVolume,
                               int iKindMask, int iFsExcludeMask);
// The volume of a share: the parent folder of its path. 1, 0 no such
// share, -1 for a bad argument.
int QORVServiceVolumeGetByShare(const char *szShareName, char *szVolume, int cbVolume);
// 0 when the mask is 0; else the bit of the file-system type code in the
// mask (1 or 0); -1 for a code that has no bit (callers exclude it).
int ServiceIDataBitTest(int iFsType, int iMask);
// 1 when szNewVolume has less free space than the regular files below
// szOldVolume/[szSubFolder/]szFolder, 0 when not, -1 for a bad argument.
int CheckTargetFolderSize(const char *szFolder, const char *szSubFolder, const char *szOldVolume,
                          const char *szNewVolume);
// Moves a folder to another volume through that volume's "@tmp" folder:
// copied there, renamed into place, the source removed unless
// iKeepSource. 0, or -1 with the source untouched.
int QORVCopyDirToExternal(const char *szSrc, const char *szDst, int iKeepSource, const QORVCOPYOPTION *pCopyOption);

// Installs a service definition file into the system (1) or local (2)
// "services.d" folder, replacing an installed copy. 0 or -1.
int QORVServiceConfInstall(const char *szFile, int iKind);
// 0 when szFile is a regular file and szFolder has no entry of its base
// name; else -1 with 0x0700 (no such file) or 0xC000 (installed already).
int QORVServiceConfFileVerify(const char *szFile, const char *szFolder);
// Switches one PHP extension on (1) or off (0) in the extension list.
// 0 or -1.
int QORVServicePHPExtension(const char *szExtension, int iEnable);
// Adds a folder to (1) or removes it from (0) the PHP "open_basedir" list,
// entry by entry. 0 or -1.
int QORVServicePHPOpenBasedir(const char *szFolder, int iAdd);

// SMART and IDENTIFY access to disks: the ATA commands that fetch a disk's
// attribute pages, thresholds and identity, sent through the command
// interface that the disk's controller understands, and the readers that
// turn those pages into temperature, serial number and firmware revision.
//
// Failures return -1 and log; this family sets no error code.
#pragma once

#include <cstddef>
#include <cstdint>

// Commands a command interface understands. The data buffer of a command
// that returns data holds 512 bytes (1 byte for SMART_CMD_CHECK_POWER_MODE).
enum : int {
    SMART_CMD_ENABLE = 0,            // enable SMART operations
    SMART_CMD_READ_VALUES = 1,       // SMART values page
    SMART_CMD_READ_THRESHOLDS = 2,   // SMART thresholds page
    SMART_CMD_READ_LOG6 = 3,         // SMART log page 6
    SMART_CMD_CHECK_POWER_MODE = 4,  // the count register: 0xFF active or idle, 0 standby
    SMART_CMD_IDLE = 5,              // idle, the caller's first data byte as count (Marvell only)
    SMART_CMD_STANDBY_IMMEDIATE = 6, // spin down now
    SMART_CMD_IDENTIFY = 7,          // IDENTIFY DEVICE
    SMART_CMD_IDENTIFY_PACKET = 8,   // IDENTIFY PACKET DEVICE
    SMART_CMD_PROBE = 9,             // does the interface answer at all (no data buffer)
};

enum : int {
    SMART_PAGE_SIZE = 512,
    SMART_ATTRIBUTE_COUNT = 30,
    // Lengths with the terminating NUL of the texts of SmartFirmAndSerialRead.
    SMART_FIRMWARE_TEXT_SIZE = 9,
    SMART_SERIAL_TEXT_SIZE = 21,
    // Enough for any text SmartAttribRawValueParse or ...Format writes.
    SMART_RAW_TEXT_SIZE = 24,
};

#pragma pack(push, 1)
// One attribute entry of the SMART values page, in the disk's little-endian order.
struct SMART_ATTRIBUTE {
    uint8_t id; // 0 marks an empty entry
    uint16_t flags;
    uint8_t current;
    uint8_t worst;
    uint8_t raw[6]; // raw value, least significant byte first
    uint8_t reserved;
};

struct SMART_VALUES {
    uint16_t revision;
    SMART_ATTRIBUTE attributes[SMART_ATTRIBUTE_COUNT];
    uint8_t vendor[149];
    uint8_t checksum;
};

struct SMART_THRESHOLD_ENTRY {
    uint8_t id;
    uint8_t threshold;
    uint8_t reserved[10];
};

// Valid when its 512 bytes add up to 0 (SmartSectorChecksum).
struct SMART_THRESHOLDS {
    uint16_t revision;
    SMART_THRESHOLD_ENTRY thresholds[SMART_ATTRIBUTE_COUNT];
    uint8_t vendor[149];
    uint8_t checksum;
};
#pragma pack(pop)

static_assert(sizeof(SMART_ATTRIBUTE) == 12 && sizeof(SMART_VALUES) == SMART_PAGE_SIZE &&
              sizeof(SMART_THRESHOLDS) == SMART_PAGE_SIZE);

// Sends one command on an open device; 0 or -1.
typedef int (*SMART_COMMAND_INTERFACE)(int fd, int nCommand, char *pData);

// The interface for the disk: the Marvell one on an "mvSata" host, else ATA.
SMART_COMMAND_INTERFACE SmartCommandInterfaceGet(const char *szDevPath);
// ATA commands through HDIO_DRIVE_CMD (libata and IDE disks).
int ata_command_interface(int fd, int nCommand, char *pData);
// ATA commands wrapped in the Marvell vendor SCSI command.
int marvell_command_interface(int fd, int nCommand, char *pData);

int SmartEnable(const char *szDevPath, int fd);
int SmartValuesRead(const char *szDevPath, int fd, SMART_VALUES *pstValues);
// Opens the disk and reads its values page (enabling SMART when the first
// read fails) and, when pstThresholds is given, its valid thresholds page.
int SmartDataRead(const char *szDevPath, SMART_VALUES *pstValues, SMART_THRESHOLDS *pstThresholds);
// Firmware revision and serial number from IDENTIFY; the buffers hold at
// least SMART_FIRMWARE_TEXT_SIZE and SMART_SERIAL_TEXT_SIZE bytes.
int SmartFirmAndSerialRead(const char *szDevPath, char *szFirmware, size_t cbFirmware, char *szSerial, size_t cbSerial);

// Temperature in degrees Celsius of a running disk ("/dev/..." path); 0 for
// an implausible reading, -1 when it cannot be read. A disk that is not
// running is never sent a command.
int QORVDiskTemperatureGet(const char *szDevPath);
// Attribute 194 (respectively 190) of a values page, or -1 without it.
int SmartAttrTemperatureGet(const SMART_VALUES *pstValues);
int SmartAttr190TemperatureGet(const SMART_VALUES *pstValues);

// The raw value of one attribute as a number and as text into szOut: the
// first raw byte for temperatures (190, 194), else the 48-bit value.
long long SmartAttribRawValueParse(char *szOut, size_t cbOut, const SMART_ATTRIBUTE *pstAttr);
// The raw value read in the byte order of a display format ("msec24hour32",
// "raw64", "hex64", or any other name for the plain six raw bytes).
long long SmartAttribRawValueFormat(char *szOut, size_t cbOut, const SMART_ATTRIBUTE *pstAttr, const char *szFormat);

// An IDENTIFY text field (byte pairs swapped, at most 64 bytes) without its
// surrounding blanks; 0, or -1 when the arguments are bad or it does not fit.
int AtaIdentifyStringGet(char *szOut, size_t cbOut, const unsigned char *pField, size_t cbField);
// The sum of 512 bytes modulo 256; 0 means a valid page.
int SmartSectorChecksum(const void *pSector);

// 1 when the disk's SCSI host driver is "mvSata", 0 when not, -1 when unknown.
int QORVDiskIsMvSocDriver(const char *szDevPath);
// 1 when the kernel reports the disk "running", else 0.
int QORVDiskDeviceIsRunning(const char *szDevPath);
// The platform's SMART flavour; this system has only the plain one (0).
int QORVDiskPlatformTypeGet();

// The process-wide error record, its error codes and the logging helpers.
//
// Every library function that fails sets the record (code, source file,
// line) before it returns its failure value; success never clears it.
#pragma once

#include <syslog.h>

#include <cstdint>

struct QLIBERRSTATE {
    int32_t code;     // a multiple of 0x100 below 0x10000; 0 means none
    const char *file; // base name of the setting source file, or null
    int32_t line;     // source line of the setting statement, or 0
};

void QLIBCErrSet(int code, const char *szFile, int line);
void QLIBCErrSetCode(int code);
int QLIBCErrGet();
const char *QLIBCErrGetFile();
int QLIBCErrGetLine();

int QLIBCErrorLogSet(const char *szPath, const char *szText);
int QLIBCErrorLogClear(const char *szPath);

// Sets the record with the base name and line of the statement using it.
#define QLIB_ERR_SET(code) QLIBCErrSet((code), __FILE_NAME__, __LINE__)

// Logs one "%s:%d " line (source base name and line in front) to syslog.
#define QLIB_LOG(prio, fmt, ...) syslog((prio), "%s:%d " fmt, __FILE_NAME__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define QLIB_LOGERR(fmt, ...) QLIB_LOG(LOG_ERR, fmt __VA_OPT__(, ) __VA_ARGS__)

// The same line under a fixed tag in place of the source file name, for
// the few families whose log lines readers and tests look for by that tag
// ("updater", "boot_lock").
#define QLIB_LOG_AS(szTag, prio, fmt, ...) syslog((prio), "%s:%d " fmt, (szTag), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// The one line every public function logs for an argument it refuses: the
// check that failed, as text, and the value it saw.
#define QLIB_LOG_INVALID_ARG(cond, value) QLIB_LOGERR("Invaild Argument (%s)=[%d]\n", (cond), (value))

// A file name safe to print with "%s" after a code set without a place.
#define QLIB_ERR_FILE_OR_EMPTY() (QLIBCErrGetFile() ? QLIBCErrGetFile() : "")

// Error codes of the core library.
enum : int {
    ERR_NONE = 0x0000,
    ERR_BUFFER_SIZE = 0x0100,   // the caller's output buffer is too small
    ERR_OUT_OF_MEMORY = 0x0200, // an allocation failed
    ERR_ACCESS = 0x0300,        // access refused (database under EACCES)
    ERR_LOCK = 0x0400,          // lock not obtained
    ERR_UNLOCK = 0x0500,        // a lock could not be released
    ERR_NOT_EXIST = 0x0700,     // file or folder does not exist
    ERR_OPEN = 0x0900,          // open or create failed
    ERR_READ = 0x0A00,          // read failed
    ERR_WRITE = 0x0B00,         // write, flush, fsync, chown, chmod or close failed
    ERR_LOCK_FOLDER = 0x0C00,   // "/tmp/lock/" could not be created
    ERR_BAD_PARAMETER = 0x0D00, // a null or out-of-range argument
    ERR_NOT_FOUND = 0x2000,     // not found, nothing matched
    ERR_NO_SECTION = 0x2200,    // the section is missing or holds no pairs
    ERR_STAT = 0x2700,          // stat failed
    ERR_RENAME = 0x2800,        // rename failed
    ERR_NO_SPACE = 0x2900,      // no space left on the device
    ERR_EXEC = 0x2A00,          // an external program could not run or did not end normally
    ERR_TIMEOUT = 0x2E00,       // time-out
    ERR_FORMAT_PRINT = 0x3100,  // formatted printing into a new string failed
    ERR_BAD_FORMAT = 0x4000,    // bad format (line format, Base64 text)
    ERR_IO = 0x6C00,            // input/output error
    ERR_EXTERNAL = 0x8000,      // a call outside the library failed
    ERR_SIGNAL = 0x8100,        // a signal could not be sent
    ERR_READ_ONLY_FS = 0x8400,  // read-only file system
    ERR_NOT_DIR = 0xA000,       // not a directory
    ERR_INTERRUPTED = 0xA700,   // interrupted system call
    ERR_DB_FORMAT = 0xB100,     // database file of the wrong format (removed)
    ERR_DB_READ = 0xB200,       // database read failed
    ERR_DB_WRITE = 0xB300,      // database write failed
    ERR_DB_DELETE = 0xB400,     // database delete failed
    ERR_DB_END = 0xB500,        // end of enumeration
};

// Further codes of the services and storage families.
enum : int {
    ERR_LAYER_MISFIT = 0x0300,      // a virtual-space layer does not fit
    ERR_NO_DEVICE = 0x0600,         // no such device or entry
    ERR_NOT_FOLDER_EXISTS = 0x0800, // a path component exists and is no folder
    ERR_BAD_IPV4 = 0x1000,          // not a valid IPv4 address
    ERR_SERVICE_SHARE = 0x1400,     // the share of a service was not found
    ERR_ENTRY_EXISTS = 0x2100,      // the entry already exists
    ERR_VOLUME_SPACE = 0x2500,      // volume free space unknown or too small
    ERR_SOCKET = 0x3400,            // a socket could not be created
    ERR_RMDIR = 0x3900,             // a folder could not be removed
    ERR_MOVE_VOLUME = 0x3A00,       // a folder could not be moved to another volume
    ERR_COPY = 0x3B00,              // copying failed
    ERR_MKDIR = 0x3C00,             // a folder could not be created
    ERR_MMAP = 0x3D00,              // mapping a file into memory failed
    ERR_RAID_NO_MEMBER = 0x6100,    // a RAID array without a member disk
    ERR_LAYERS_PRESENT = 0x6400,    // other layers are present
    ERR_MOUNT_LIST = 0x6A00,        // the mount list could not be read
    ERR_STEP_FAILED = 0x8100,       // a step of a compound operation failed
    ERR_NO_VOLUME = 0x8300,         // no suitable volume
    ERR_FORK = 0x9700,              // a child process could not be forked
    ERR_DEVICE_NAME = 0x9A00,       // a device name not of the expected form
    ERR_PATH_COMPONENT = 0xA100,    // a path component missing or no folder
    ERR_ITEM_EXISTS = 0xBB00,       // the item is already in the list
    ERR_NO_ITEM = 0xBC00,           // no such item
    ERR_LIST_FULL = 0xBD00,         // the list is full
    ERR_INVALID_PATH = 0xBE00,      // invalid path
    ERR_FILE_EXISTS = 0xC000,       // the file (or layer) exists already
    ERR_NOT_SUPPORTED = 0xD100,     // not supported on this system
};

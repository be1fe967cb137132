// Event logs: the appliance's user-visible event history (what was changed,
// connections, backups, copies), one binary ring file per log class under
// "/var/log", and the one call that records an event in it and forwards it
// to a syslog server when remote logging is on.
//
// A ring file never grows past its size limit: a new record goes behind the
// newest one and, when the file is full, the oldest records make room. Any
// process may write a log; writers and readers of a log take an exclusive
// flock on the log file itself, and the size change holds it too while it
// replaces the file. Records carry no sentence, only the event id and its
// arguments; the sentence is looked up in per-language event texts when a
// log is shown or forwarded.
#pragma once

#include <cstdint>

// Settings: key = "value" lines naming each class's file and size limit.
#define QORV_LOG_CONF "/etc/qorvlog.conf"
// Remote logging: "server_enable" exactly "yes" switches it on.
#define QORV_SYSLOG_CONF "/etc/qorvsyslog.conf"
// The local syslog daemon's stream socket that forwarded events go to.
#define QORV_SYSLOG_SOCKET "/var/run/syslog"
// Event texts of a language: this folder, the language code, "/events".
#define QORV_LOG_TEXTS_DIR "/usr/qorv/qorvsdk/texts/"
// The first four bytes of a ring file.
#define QORV_LOG_MAGIC "QORV"

// Log classes.
enum : int {
    QORV_LOG_SYSTEM = 1,
    QORV_LOG_MANAGEMENT = 2, // written into the system log
    QORV_LOG_CONNECTION = 3,
    QORV_LOG_CURRENT_CONNECTION = 4, // has no file
    QORV_LOG_BACKUP = 5,
    QORV_LOG_COPY = 6,
    QORV_LOG_NETBKP = 7,
    QORV_LOG_SURVEILLANCE = 8,
};

// Levels of an event.
enum : int {
    QORV_LOG_INFO = 1,
    QORV_LOG_WARN = 2,
    QORV_LOG_ERR = 3,
};

enum : int {
    // Ring file header: magic, unused word, oldest-record offset,
    // next-write offset (little-endian 32-bit signed words).
    QORV_LOG_HEADER_SIZE = 16,
    QORV_LOG_OFF_FIRST = 8,
    QORV_LOG_OFF_NEXT = 12,
    // Bytes a full ring keeps free at its end for the end marker.
    QORV_LOG_END_MARK_SIZE = 2,
    // The largest record (its length is a 16-bit field).
    QORV_LOG_RECORD_MAX = 65535,
    // Size of a forwarded syslog record, sent whole.
    QORV_LOG_SYSLOG_RECORD_SIZE = 1024,
};

// One event record of a ring file, followed by the program name, the user
// name and the four texts, each without terminator.
struct QORVLOGRECORD {
    uint16_t cbRecord;  // whole record, this field included
    uint16_t wLevel;    // QORV_LOG_INFO, _WARN or _ERR
    uint32_t ulTime;    // seconds since 1970
    uint16_t cbProgram; // program name (short name of the writer)
    uint16_t cbUser;    // user name
    uint32_t ulEventId; // the event's id: section and key of its sentence
    uint16_t rgcbText[4];
};
static_assert(sizeof(QORVLOGRECORD) == 24, "the record header is 24 bytes on disk");

// The path of a class's log file: its file key in "/etc/qorvlog.conf", or
// the class's default file. 0, or -1 (0x0D00 null buffer, size 0 or less,
// class 4 or outside 1 to 8; 0x0100 a buffer too small for the path).
int QORVLogGet1(int iClass, char *szBuf, int cbBuf);

// Shrinks the class's default log file to cbLimit bytes when it is larger,
// keeping its newest records; the file is replaced whole under its lock. 0
// (also for a missing file or a class without file), or -1.
int QORVLogChangeSize(long cbLimit, int iClass);

// write() of the bytes, logging a failure. write()'s result.
int QORVLogWriteByte(int fd, const void *pBuf, int cbCount);

// Records an event of a class and level with its four texts (null is the
// empty text, which is stored as one blank) and forwards its English
// sentence when remote logging is on. 0, or -1: the event could not be
// stored, or it was stored but could not be forwarded.
int QORVLogSet1(int iClass, int iLevel, uint32_t ulEventId, const char *szText1, const char *szText2,
                const char *szText3, const char *szText4);

// The sentence of an event in a language, with "@1" to "@4" (the first of
// each) replaced by the non-empty texts: a new heap block the caller frees
// with free(), or null when the event has no text (0x0D00 for a null
// language or one holding '/' or "..").
char *QORVLogEventTextGet(uint32_t ulEventId, const char *szLang, const char *szText1, const char *szText2,
                          const char *szText3, const char *szText4);
// Drops the process's cache of event texts (an export does at its end).
void QORVLogEventTextCacheFree();

// Sends one syslog record for an event of a class and level to
// QORV_SYSLOG_SOCKET. 0, or -1 (0x0D00 for a null sentence).
int QORVLogSyslogSend(int iClass, int iLevel, const char *szSentence);
// Formats "<priority>time class sentence" into a zero-filled 1024-byte
// record and sends all of it on the connected socket. 0, or -1.
int QORVLogSyslogSocketWrite(int fdSocket, int iPriority, const char *szTime, const char *szClass,
                             const char *szSentence);

// Writes a class's log as text lines, oldest first, into szOutput (null:
// "./output"), emptied first, with the sentences of szLang (null: "enu").
// A damaged tail of the log is dropped from its ring. 0, or -1.
int QORVLogExport(int iClass, const char *szOutput, const char *szLang);

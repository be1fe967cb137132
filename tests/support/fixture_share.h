// Shared folders of an appliance (tests/support/fixture_share.cpp): a unit
// with the account and group files the share lists name, the share
// configuration "/usr/qorv/etc/smb.conf", the share database read back
// with db5.3_dump, Samba's testparm as the peer that parses every
// configuration written, the board capability of the BIOS device, and
// exportfs as the peer that reads the exports files.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qorv_share.h"

namespace fixture
{

// The "[global]" section every share configuration of the tests starts with.
std::string SmbGlobal();

// Lays out a unit for the share tests: "/etc.defaults" with "maxdisks" 2
// and the model keys given, the default accounts and groups, the share
// configuration (none when `smbConf` is empty) and no share database.
void LayOutShareUnit(const std::string &smbConf, const std::map<std::string, std::string> &defaultsInfo = {});
// Writes the share configuration (0644). Its time is a second later than
// the file's before, so a database built from the old file, whose time is
// kept in seconds, is seen to be stale.
void WriteSmbConf(const std::string &text);
// Removes the share database and its rebuilds' leftovers.
void RemoveShareDb();

// The records of the live share database as db5.3_dump reads the file:
// keys as stored, values unscrambled; in the file's order.
std::vector<std::pair<std::string, std::string>> ShareDbRecords();

// What testparm -s made of a configuration file.
struct Testparm {
    int exitCode = -1;
    std::string out;
    std::string err;
    // section name -> parameter -> value, as testparm prints them.
    std::map<std::string, std::map<std::string, std::string>> sections;
    // stderr lines that are neither the load banners nor the notes on the
    // share keys the file server does not know.
    std::vector<std::string> complaints;
};
Testparm RunTestparm(const std::string &path);

// The board capability request of "/dev/qorvbios" answers `value`.
void BiosCapability(int value);

// The exports of a file as exportfs reads it: runs "exportfs -ra" with the
// file at "/etc/exports" and returns "/var/lib/nfs/etab", one line per path
// and client ("<path>\t<client>(<options>)").
struct Exportfs {
    int exitCode = -1;
    std::string err;
    // stderr lines other than its note that a default was assumed for the
    // subtree check, which the entries written here leave to it.
    std::vector<std::string> complaints;
    std::vector<std::string> etab;
};
Exportfs RunExportfs();

// Texts that would end their line of the share configuration, one text
// field of a share record each (0 name, 1 comment, 2 path, 3 invalid
// users, 4 write list, 5 read list): every check and every writer of a
// record refuses them all.
struct HostileShareText {
    const char *label;
    int field;
    const char *value;
};
const std::vector<HostileShareText> &HostileShareTexts();

// A read-write, browseable record of the six text fields in the order
// above; it points into fields, which must outlive it.
QORVSHARE ShareRecordOf(std::string (&fields)[6]);

} // namespace fixture

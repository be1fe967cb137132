// Helpers of the database wrapper tests: short forms of the wrapper calls
// with std::string keys and values (keys carry their NUL only where the
// test puts one), and the Berkeley DB utilities as the independent reader
// and writer of the files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "qlib_bdb.h"

namespace bdbtest
{

using Records = std::vector<std::pair<std::string, std::string>>;

// Opens with the flags; fails the test (and returns null) when it cannot.
PQLIBBDB Open(const std::string &path, int flags = O_RDWR | O_CREAT, int blDup = 0);

int Set(PQLIBBDB pDb, const std::string &key, const std::string &value);

// The value of a key, or "<error 0x....>" when the get fails.
std::string Get(PQLIBBDB pDb, const std::string &key);

// Reads on with the cursor's current mode until the end; the keys read.
std::vector<std::string> Walk(PQLIBBDB pDb, int blSkipMarks, size_t nMax = 1000);

// The key and the raw (scrambled) value of every record, as db5.3_dump
// prints them; fails the test when the tool fails.
Records Dump(const std::string &path);

// Builds a btree file with db5.3_load from the records (values as given).
void Load(const std::string &path, const Records &records);

// The database instance of the scrambler over a value.
std::string Scrambled(const std::string &value);

// A 4-byte number as the bookkeeping records store it (host order).
std::string Bytes4(uint32_t value);
// The value of a key in a record list, or "<absent>".
std::string ValueOf(const Records &records, const std::string &key);
// The inode of a path, 0 when it is missing: a part renamed over another
// has a new one.
ino_t Inode(const std::string &path);
// Sets a source file's access and modification times; fails the test when
// it cannot.
void SetMtime(const std::string &path, time_t mtime);

} // namespace bdbtest

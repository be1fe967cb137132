// Helpers of the database wrapper tests.
#include "bdb_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>

#include "fixture.h"
#include "qlib_crypt.h"
#include "qlib_err.h"

namespace bdbtest
{

namespace
{

// Maps one hex digit to its value, for example 'b' and 'B' both to 11; any character that is not a
// digit or a lower-case letter from a to f goes through the upper-case branch.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

// db5.3_dump -p prints printable bytes as they are, a backslash doubled
// and every other byte as \hh.
std::string Unescape(const std::string &text)
{
    std::string bytes;
    // Trace of "a\\5c\\\\" (text a, backslash, 5c, backslash, backslash): "a" is kept, "\5c"
    // becomes the byte 0x5c and the doubled backslash becomes one backslash. A backslash with
    // fewer than two characters after it adds nothing.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (i + 2 < text.size()) {
            bytes += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        }
    }
    return bytes;
}

// Writes every byte as \hh, even printable ones, for example "A\n" as "\41\0a"; db5.3_load -T
// reads that form.
std::string Escape(const std::string &bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        // Four bytes hold the backslash, two hex digits and the terminating NUL.
        char hex[4];
        snprintf(hex, sizeof(hex), "\\%02x", c);
        text += hex;
    }
    return text;
}

} // namespace

PQLIBBDB Open(const std::string &path, int flags, int blDup)
{
    PQLIBBDB pDb = QLIBCBdbOpen(path.c_str(), flags, blDup);
    // The test goes on after this expectation fails, so callers still have to check for null.
    EXPECT_NE(pDb, nullptr) << "opening " << path << " failed with 0x" << std::hex << QLIBCErrGet();
    return pDb;
}

int Set(PQLIBBDB pDb, const std::string &key, const std::string &value)
{
    return QLIBCBdbSet(pDb, key.data(), static_cast<int>(key.size()), value.data(), static_cast<int>(value.size()));
}

std::string Get(PQLIBBDB pDb, const std::string &key)
{
    void *pValue = nullptr;
    int cbValue = 0;
    std::string result;
    // The returned buffer is handed to QLIBCBdbFree whether or not the get succeeded.
    if (QLIBCBdbGet(pDb, key.data(), static_cast<int>(key.size()), &pValue, &cbValue) == 0) {
        result.assign(static_cast<const char *>(pValue), static_cast<size_t>(cbValue));
    } else {
        char text[32];
        // A failure reads, for example, as "<error 0xB500>", so a comparison with the expected
        // value shows the error code.
        snprintf(text, sizeof(text), "<error 0x%04X>", QLIBCErrGet());
        result = text;
    }
    QLIBCBdbFree(pValue);
    return result;
}

std::vector<std::string> Walk(PQLIBBDB pDb, int blSkipMarks, size_t nMax)
{
    std::vector<std::string> keys;
    void *pKey = nullptr;
    void *pValue = nullptr;
    int cbKey = 0;
    int cbValue = 0;
    // The same pKey and pValue are passed to every cursor call and freed once, after the loop.
    // nMax stops a walk that would not end.
    while (keys.size() < nMax && QLIBCBdbCursorGet(pDb, blSkipMarks, &pKey, &cbKey, &pValue, &cbValue) == 0) {
        keys.emplace_back(static_cast<const char *>(pKey), static_cast<size_t>(cbKey));
    }
    EXPECT_EQ(QLIBCErrGet(), ERR_DB_END) << "a walk should end with 0xB500";
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return keys;
}

Records Dump(const std::string &path)
{
    fixture::RunResult dump = fixture::Run({"db5.3_dump", "-p", path});
    EXPECT_EQ(dump.exitCode, 0) << "db5.3_dump -p " << path << ": " << dump.err;
    Records records;
    bool blData = false;
    std::string key;
    size_t pos = 0;
    // Lines before HEADER=END and after DATA=END are header and footer. Inside the data, lines
    // that start with a space alternate: key, then value.
    while (pos < dump.out.size()) {
        size_t end = dump.out.find('\n', pos);
        std::string line = dump.out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? dump.out.size() : end + 1;
        if (line == "HEADER=END") {
            blData = true;
        } else if (line == "DATA=END") {
            blData = false;
        } else if (blData && !line.empty() && line[0] == ' ') {
            // key.empty() tells a key line from a value line. An empty key is stored as
            // "\0<empty>" so that the following line is still read as its value.
            if (key.empty()) {
                key = Unescape(line.substr(1));
                if (key.empty()) {
                    key = std::string(1, '\0') + "<empty>";
                }
            } else {
                records.emplace_back(key, Unescape(line.substr(1)));
                key.clear();
            }
        }
    }
    return records;
}

void Load(const std::string &path, const Records &records)
{
    std::string input;
    for (const auto &[key, value] : records) {
        // Each record is two lines, the escaped key and then the escaped value, which is what
        // db5.3_load -T expects.
        input += Escape(key) + "\n" + Escape(value) + "\n";
    }
    fixture::RunResult load = fixture::Run({"db5.3_load", "-T", "-t", "btree", path}, input);
    ASSERT_EQ(load.exitCode, 0) << "db5.3_load " << path << ": " << load.err;
}

std::string Scrambled(const std::string &value)
{
    // The encoded value has exactly as many bytes as the input.
    std::string out(value.size(), '\0');
    EXPECT_EQ(QLIBCBdbDbtEncode(value.data(), value.size(), out.data()), 0);
    return out;
}

std::string Bytes4(uint32_t value)
{
    // The bytes are copied in host order, so 1 becomes 01 00 00 00 on a little-endian host.
    return std::string(reinterpret_cast<const char *>(&value), 4);
}

std::string ValueOf(const Records &records, const std::string &key)
{
    for (const auto &[k, v] : records) {
        if (k == key) {
            return v;
        }
    }
    return "<absent>";
}

ino_t Inode(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void SetMtime(const std::string &path, time_t mtime)
{
    struct utimbuf times = {mtime, mtime};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

} // namespace bdbtest

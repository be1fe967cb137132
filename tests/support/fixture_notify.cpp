// What the notification tests read back; see fixture_notify.h.
#include "fixture_notify.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "qlib_crypt.h"

namespace fixture
{

std::string Field(const Fields &fields, const std::string &name)
{
    for (const auto &[k, v] : fields) {
        if (k == name) {
            return v;
        }
    }
    return "<absent>";
}

std::string InfoValue(const std::string &key)
{
    // The leading newline lets a key on the file's first line match the same "\n<key>=\"" pattern
    // as the others, and it keeps a longer key that ends in this one from matching.
    std::string text = "\n";
    text += ReadFile("/etc/qorvinfo.conf");
    std::string line = "\n";
    line.append(key).append("=\"");
    size_t at = text.find(line);
    if (at == std::string::npos) {
        return "<absent>";
    }
    // The match is key.size() + 3 long (newline, '=', quote), so at lands on the first character
    // of the value; e.g. "\nA=\"x\"" gives "x".
    at += key.size() + 3;
    return text.substr(at, text.find('"', at) - at);
}

std::string Stored(const std::string &password)
{
    char sz[256];
    EXPECT_NE(QLIBCryptSzEncrypt(password.c_str(), sz, sizeof(sz)), nullptr);
    return sz;
}

} // namespace fixture

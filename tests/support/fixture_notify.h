// What the notification tests (push, SMS, the dispatcher) read back
// (tests/support/fixture_notify.cpp): the fields of a request as the web
// peer received them, a key of the settings file, a password as the
// settings store it, and a macro hash that frees itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qlib_szhash.h"

namespace fixture
{

// A request's query or form fields, in order.
using Fields = std::vector<std::pair<std::string, std::string>>;

// The value of the first field of that name, or "<absent>".
std::string Field(const Fields &fields, const std::string &name);

// The value of a key="value" line of "/etc/qorvinfo.conf", or "<absent>".
std::string InfoValue(const std::string &key);

// The password encrypted as the settings files hold it.
std::string Stored(const std::string &password);

// The macros a test hands to a sender.
struct MacroHash {
    PQLIBSZHASH p = QLIBCSzHashAlloc(512);
    MacroHash() = default;
    MacroHash(const MacroHash &) = delete;
    MacroHash &operator=(const MacroHash &) = delete;
    ~MacroHash() { QLIBCSzHashFree(p); }
    void Set(const std::string &k, const std::string &v) { QLIBCSzHashSetValue(&p, k.c_str(), v.c_str()); }
};

} // namespace fixture

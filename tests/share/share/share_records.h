// What the share tests of this folder share: the guard that frees a share
// record the library allocated, and the members of a comma list.
#pragma once

#include <set>
#include <sstream>
#include <string>

#include "qorv_share.h"

struct Record {
    PQORVSHARE p = nullptr;
    Record() = default;
    explicit Record(PQORVSHARE pShare) : p(pShare) {}
    Record(Record &&o) noexcept : p(o.p) { o.p = nullptr; }
    ~Record() { QORVShareFree(p); }
};

inline std::set<std::string> Items(const std::string &list)
{
    std::set<std::string> items;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        items.insert(item);
    }
    return items;
}

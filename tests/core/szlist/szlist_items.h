// A list's items in their order, as the tests of this folder compare them.
#pragma once

#include <string>
#include <vector>

#include "qlib_szlist.h"

inline std::vector<std::string> Items(PQLIBSZLIST psl)
{
    std::vector<std::string> items;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        items.emplace_back(QLIBCSzListGet(psl, static_cast<int>(i)));
    }
    return items;
}

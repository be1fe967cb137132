// A key-value hash built from a literal list, as the section tests of this
// folder hand one to the library.
#pragma once

#include <initializer_list>
#include <utility>

#include "qlib_szhash.h"

inline PQLIBSZHASH SzHashOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    for (const auto &[k, v] : pairs) {
        QLIBCSzHashSetValue(&psh, k, v);
    }
    return psh;
}

// A text list handed to the FTP operations, freed with its scope, as the
// tests of this folder build and read them.
#pragma once

#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_szlist.h"

struct List {
    PQLIBSZLIST p;
    explicit List(const std::vector<std::string> &items = {}) : p(QLIBCSzListAlloc(1024))
    {
        for (const std::string &item : items) {
            QLIBCSzListPush(&p, item.c_str());
        }
    }
    ~List() { QLIBCSzListFree(p); }
    std::vector<std::string> Items() const { return fixture::ListItems(p); }
};

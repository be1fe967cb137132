// Sorts a chain of volume nodes by number; nodes of equal number keep
// their order, so of two spaces of one number the later enumerated stays
// first.
#include <algorithm>
#include <vector>

#include "qorv_mountvol.h"

QORVVOLINFOLIST *QORVVolInfoListSort(QORVVOLINFOLIST *pList)
{
    std::vector<QORVVOLINFOLIST *> nodes;
    for (QORVVOLINFOLIST *p = pList; p; p = p->pNext) {
        nodes.push_back(p);
    }
    if (nodes.empty()) {
        return nullptr;
    }
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const QORVVOLINFOLIST *a, const QORVVOLINFOLIST *b) { return a->nNumber < b->nNumber; });
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        nodes[i]->pNext = nodes[i + 1];
    }
    nodes.back()->pNext = nullptr;
    return nodes.front();
}

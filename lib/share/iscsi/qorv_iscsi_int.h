// Helpers shared by the iSCSI configuration operations: the file locks, the
// section listing, the circular lists and the loaders of each kind.
#pragma once

#include <span>
#include <string>
#include <utility>

#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_iscsi.h"

namespace iscsiconf
{

// Holds a storage-manager lock of one file for a scope; Held() is false
// after the failure was logged.
class Lock
{
  public:
    explicit Lock(int nId);
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    bool Held() const { return m_semId >= 0; }

  private:
    int m_semId = -1;
};

// Appends rec at the end of the circular list of head / unlinks it.
template <typename T> void Append(T *&head, T *rec)
{
    if (!head) {
        rec->pNext = rec->pPrev = rec;
        head = rec;
        return;
    }
    rec->pPrev = head->pPrev;
    rec->pNext = head;
    head->pPrev->pNext = rec;
    head->pPrev = rec;
}
template <typename T> void Unlink(T *&head, T *rec)
{
    if (rec->pNext == rec) {
        head = nullptr;
    } else {
        rec->pPrev->pNext = rec->pNext;
        rec->pNext->pPrev = rec->pPrev;
        if (head == rec) {
            head = rec->pNext;
        }
    }
    rec->pNext = rec->pPrev = nullptr;
}
// Frees every record of the list.
template <typename T> void FreeList(T *&head)
{
    while (head) {
        T *rec = head;
        Unlink(head, rec);
        delete rec;
    }
}

// Section names of a file into *ppsl: their number, 0 when the file is not
// a regular file, -1.
int SectionEnum(const char *szFile, PQLIBSZLIST *ppsl);
// True when the file is a regular file.
bool IsRegular(const char *szFile);
// A value the target daemon reads back as one value of one line: no control
// characters; a section-name part may hold no "]" or "=" either.
bool ValueOk(const char *sz);
bool NamePartOk(const char *sz);
// Adds or replaces a section with the pairs fill puts; keys of an existing
// section that fill does not set stay. A new file is created with mode.
int WriteSection(const char *szFile, const char *szSection, PQLIBSZHASH *ppsh,
                 bool (*fill)(PQLIBSZHASH *, const void *), const void *pArg, unsigned mode);
// WriteSection under the file's lock (nLockId) in a hash of its own. 0 or -1.
int LockedWriteSection(int nLockId, const char *szFile, const char *szSection,
                       bool (*fill)(PQLIBSZHASH *, const void *), const void *pArg, unsigned mode);
// Puts each key with its value into *ppsh; false when the hash cannot grow.
bool SetPairs(PQLIBSZHASH *ppsh, std::span<const std::pair<const char *, std::string>> pairs);
// Removes a section when the file exists (a missing section is no failure).
int RemoveSection(const char *szFile, int nLockId, const char *szSection);

// The loaders of one kind: the number of records now in their list, or -1.
int TargetLoad(const ISCSI_FILTER *pFilter, ISCSI_CONF *pConf);
int LunLoad(const ISCSI_FILTER *pFilter, ISCSI_CONF *pConf);
int MappingLoad(const ISCSI_FILTER *pFilter, ISCSI_CONF *pConf);
void MappingMake(ISCSI_CONF *pConf);
void Filter(ISCSI_CONF *pConf);

} // namespace iscsiconf

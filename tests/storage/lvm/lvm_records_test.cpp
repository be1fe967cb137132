// LVM records: the shared volume-group record and its holders, logical-
// volume chains and their copies, the vgs and pvs records, and the group
// and volume paths the removal steps accept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_lvm.h"

namespace
{

// Builds a volume record through QORVLvmLvInfoAlloc with a path under /dev/vg1, so Lv("volume_2",
// 20) gives name "volume_2", path "/dev/vg1/volume_2" and size 20; the tests hand it to a chain
// whose free or dup routines then handle it.
LVM_LV_INFO *Lv(const char *szName, uint64_t ullSize)
{
    LVM_LV_INFO *pLv = QORVLvmLvInfoAlloc();
    snprintf(pLv->szName, sizeof(pLv->szName), "%s", szName);
    snprintf(pLv->szPath, sizeof(pLv->szPath), "/dev/vg1/%s", szName);
    pLv->ullSize = ullSize;
    return pLv;
}

} // namespace

TEST(LvmRecords, GroupRecordHeldTwiceIsFreedByTheSecondHolder)
{
    // A fresh group record already carries an empty name list and a count of zero holders, which
    // is why names can be pushed straight onto pslPvNames without allocating it first.
    LVM_VG_INFO *pVg = QORVLvmVgInfoAlloc();
    ASSERT_NE(pVg, nullptr);
    ASSERT_NE(pVg->pslPvNames, nullptr);
    EXPECT_EQ(pVg->pslPvNames->nItem, 0u);
    EXPECT_EQ(pVg->nRefCount, 0);
    QLIBCSzListPush(&pVg->pslPvNames, "/dev/md2");
    QORVLvmLvInfoListAppend(&pVg->pLvList, Lv("volume_1", 1));

    // Two spaces hold it: the first free only drops its hold, so the
    // record must still be whole for the second space.
    pVg->nRefCount = 2;
    // With a count of 2 the first free only lowers it to 1, and the names and the volume chain
    // must still read back intact afterwards.
    QORVLvmVgInfoFree(pVg);
    EXPECT_EQ(pVg->nRefCount, 1);
    EXPECT_STREQ(QLIBCSzListGet(pVg->pslPvNames, 0), "/dev/md2");
    EXPECT_STREQ(pVg->pLvList->szName, "volume_1");
    QORVLvmVgInfoFree(pVg); // the sanitizer reports a leak or a double free
    // A null record is passed too, to show the free accepts it.
    QORVLvmVgInfoFree(nullptr);
}

TEST(LvmRecords, ChainsAppendAtTheTailAndCopyWhole)
{
    LVM_LV_INFO *pList = nullptr;
    LVM_LV_INFO *pFirst = Lv("volume_1", 10);
    LVM_LV_INFO *pSecond = Lv("volume_2", 20);
    // If append kept this link, the chain would run volume_2 back to volume_1 and never reach a
    // null end; the walk over the copy ending in null shows the link was cleared.
    pSecond->pNext = pFirst; // a stale link is cleared on append
    ASSERT_EQ(QORVLvmLvInfoListAppend(&pList, pFirst), 0);
    ASSERT_EQ(QORVLvmLvInfoListAppend(&pList, pSecond), 0);
    ASSERT_EQ(QORVLvmLvInfoListAppend(&pList, Lv("iscsi_3", 30)), 0);
    // A null chain head is refused with -1 and ERR_BAD_PARAMETER; a null record is refused with -1
    // as well.
    EXPECT_EQ(QORVLvmLvInfoListAppend(nullptr, pFirst), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVLvmLvInfoListAppend(&pList, nullptr), -1);

    // The copy must keep the append order volume_1, volume_2, iscsi_3, which shows each append
    // went to the tail, and it must end after exactly three nodes.
    LVM_LV_INFO *pCopy = QORVLvmLvInfoListDup(pList);
    const char *expected[] = {"volume_1", "volume_2", "iscsi_3"};
    LVM_LV_INFO *pNode = pCopy;
    for (const char *szName : expected) {
        ASSERT_NE(pNode, nullptr) << szName;
        EXPECT_STREQ(pNode->szName, szName);
        pNode = pNode->pNext;
    }
    EXPECT_EQ(pNode, nullptr);
    // The copy is its own: freeing the original leaves it readable.
    QORVLvmLvInfoListFree(pList);
    // The copy's second path and third size still read after the original chain is freed, so the
    // dup made nodes of its own rather than sharing them.
    EXPECT_STREQ(pCopy->pNext->szPath, "/dev/vg1/volume_2");
    EXPECT_EQ(pCopy->pNext->pNext->ullSize, 30u);
    QORVLvmLvInfoListFree(pCopy);
    EXPECT_EQ(QORVLvmLvInfoListDup(nullptr), nullptr);
}

TEST(LvmRecords, VgsAndPvsRecords)
{
    LVM_VG_SB *pVgSb = QORVLvmVgSbAlloc();
    ASSERT_NE(pVgSb, nullptr);
    ASSERT_NE(pVgSb->pslPvNames, nullptr);
    // The vgs record's volume chain is filled before the free, so the free has a chain to release
    // as well as the name list.
    QORVLvmLvInfoListAppend(&pVgSb->pLvList, Lv("volume_1", 1));
    QORVLvmVgSbFree(pVgSb);
    QORVLvmVgSbFree(nullptr);

    LVM_PV_SB_LIST *pList = nullptr;
    for (const char *szName : {"/dev/md2", "/dev/md3"}) {
        LVM_PV_SB *pPv = static_cast<LVM_PV_SB *>(calloc(1, sizeof(LVM_PV_SB)));
        snprintf(pPv->szPvName, sizeof(pPv->szPvName), "%s", szName);
        // Push puts each record at the head, so the list reads /dev/md3 then /dev/md2, the reverse
        // of the push order.
        ASSERT_EQ(QORVLvmPvSbListPush(&pList, pPv), 0);
    }
    EXPECT_STREQ(pList->pInfo->szPvName, "/dev/md3"); // newest first
    EXPECT_STREQ(pList->pNext->pInfo->szPvName, "/dev/md2");
    EXPECT_EQ(QORVLvmPvSbListPush(&pList, nullptr), -1);
    // A null list pointer is refused like a null record, and leaves ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVLvmPvSbListPush(nullptr, pList->pInfo), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QORVLvmPvSbListFree(pList);
}

TEST(LvmPathParse, GroupAndVolumePaths)
{
    // Each row gives the expected return; the remaining fields hold what a successful parse must
    // fill and stay at their defaults for failing rows, which are never compared.
    struct Case {
        const char *szPath;
        int ret;
        int nVg = 0;
        const char *szVgPath = nullptr;
        const char *szVgName = nullptr;
        const char *szLvName = nullptr;
    } cases[] = {
        {"/dev/vg2", 0, 2, "/dev/vg2", "vg2", ""},
        {"/dev/vg2/volume_1", 0, 2, "/dev/vg2", "vg2", "volume_1"},
        {"/dev/vg10/iscsi_3", 0, 10, "/dev/vg10", "vg10", "iscsi_3"},
        {"/dev/vg0", 0, 0, "/dev/vg0", "vg0", ""},
        {"/dev/vg2147483647", 0, 2147483647, "/dev/vg2147483647", "vg2147483647", ""},
        {"/dev/md2", -1},
        {"/dev/vg", -1},
        {"/dev/vgx", -1},
        {"/dev/vg2x", -1},
        {"/dev/vg-1", -1},
        {"/dev/vg02", -1}, // would name group 2 under another path
        {"/dev/vg2/", -1}, // an empty name would hand lvremove the group
        {"/dev/vg2/volume_1/x", -1},
        {"/dev/vg2/..", -1},
        {"/dev/vg2/.", -1},
        {"/dev/vg2147483648", -1},
        {"dev/vg2", -1},
        {"/dev/vg1 ", -1},
    };
    for (const Case &c : cases) {
        LVM_PATH stPath;
        // The non-zero fill makes any field the parse leaves unset show up as garbage, so a bare
        // group path must really write "" into szLvName.
        memset(&stPath, 0x5A, sizeof(stPath));
        ASSERT_EQ(QORVLvmPathParse(c.szPath, &stPath), c.ret) << c.szPath;
        if (c.ret == 0) {
            EXPECT_EQ(stPath.nVg, c.nVg) << c.szPath;
            EXPECT_STREQ(stPath.szVgPath, c.szVgPath) << c.szPath;
            EXPECT_STREQ(stPath.szVgName, c.szVgName) << c.szPath;
            EXPECT_STREQ(stPath.szLvName, c.szLvName) << c.szPath;
        }
    }
    // Refused paths are logged; the /dev/md2 row must have left this line.
    EXPECT_TRUE(fixture::SyslogHas("Unsupported vg path: /dev/md2"));
    // A name of LVM_PATH_LV_NAME_SIZE - 1 characters fits with its terminator; one more character
    // fails, so the parse refuses a long name rather than cutting it.
    std::string szLong = "/dev/vg1/" + std::string(LVM_PATH_LV_NAME_SIZE - 1, 'a');
    LVM_PATH stPath;
    EXPECT_EQ(QORVLvmPathParse(szLong.c_str(), &stPath), 0);
    szLong += 'a';
    EXPECT_EQ(QORVLvmPathParse(szLong.c_str(), &stPath), -1);
    // A null path or a null output is refused; the last refusal leaves ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVLvmPathParse(nullptr, &stPath), -1);
    EXPECT_EQ(QORVLvmPathParse("/dev/vg1", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

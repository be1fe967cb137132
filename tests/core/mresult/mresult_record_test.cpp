// The multi-result record: sizes and growth, per-item codes, the plug-in
// flag and the refusal of a null record.
#include <gtest/gtest.h>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_mresult.h"

namespace
{

TEST(MResultRecord, ANewRecordHoldsSixteenItemsBeforeItGrows)
{
    PQLIBMRESULT pMResult = QLIBCMResultAlloc();
    ASSERT_NE(pMResult, nullptr);
    EXPECT_EQ(pMResult->nItems, 0u);
    // 80 bytes for 16 items, with codes of 4 bytes each, leaves 16 bytes for the rest of the
    // record.
    EXPECT_EQ(pMResult->cbAlloc, 80u);
    EXPECT_EQ(pMResult->pluginError, 0);

    // Init returns the record, which may move as it grows, so each result replaces pMResult.
    pMResult = QLIBCMResultInit(pMResult, 16, ERR_EXEC);
    ASSERT_NE(pMResult, nullptr);
    EXPECT_EQ(pMResult->cbAlloc, 80u);
    pMResult = QLIBCMResultInit(pMResult, 17, ERR_EXEC);
    ASSERT_NE(pMResult, nullptr);
    EXPECT_EQ(pMResult->cbAlloc, 88u); // 84 needed, rounded down to 8 and 8 added
    EXPECT_EQ(pMResult->nItems, 17u);
    // Init sets all 17 codes to the value given.
    for (uint32_t i = 0; i < 17; ++i) {
        EXPECT_EQ(pMResult->coreError[i], ERR_EXEC);
    }
    pMResult = QLIBCMResultInit(pMResult, 1000, 0);
    ASSERT_NE(pMResult, nullptr);
    // 1000 items need 16 + 4000 = 4016 bytes, already a multiple of 8, and 8 more make 4024.
    EXPECT_EQ(pMResult->cbAlloc, 4016u + 8);
    EXPECT_EQ(pMResult->coreError[999], 0);
    QLIBCMResultFree(pMResult);
}

TEST(MResultRecord, ItemCodesDecideCoreSuccess)
{
    PQLIBMRESULT pMResult = QLIBCMResultInit(QLIBCMResultAlloc(), 0, 0);
    ASSERT_NE(pMResult, nullptr);
    EXPECT_EQ(QLIBCMResultCoreSuccess(pMResult), 0) << "a record without items counted as success";
    EXPECT_EQ(QLIBCMResultCoreErrorsGet(pMResult), nullptr);

    // Codes start as ERR_EXEC, so the record fails until every item is set to 0, and one nonzero
    // code makes it fail again.
    pMResult = QLIBCMResultInit(pMResult, 3, ERR_EXEC);
    EXPECT_EQ(QLIBCMResultCoreSuccess(pMResult), 0);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(QLIBCMResultSetCoreError(pMResult, i, 0), 0);
    }
    EXPECT_EQ(QLIBCMResultCoreSuccess(pMResult), 1);
    EXPECT_EQ(QLIBCMResultSetCoreError(pMResult, 1, ERR_NOT_FOUND), 0);
    EXPECT_EQ(QLIBCMResultCoreSuccess(pMResult), 0);
    // The returned array is the record's own, so the change made by SetCoreError shows in it.
    int32_t *pCodes = QLIBCMResultCoreErrorsGet(pMResult);
    ASSERT_NE(pCodes, nullptr);
    EXPECT_EQ(pCodes[1], ERR_NOT_FOUND);

    QLIBCErrSetCode(0);
    // Index 3 of a 3-item record is refused and logged, and writes nothing: item 1 keeps
    // ERR_NOT_FOUND.
    EXPECT_EQ(QLIBCMResultSetCoreError(pMResult, 3, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(pCodes[1], ERR_NOT_FOUND);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (idx < pMResult->nItems)=[3]"));
    QLIBCMResultFree(pMResult);
}

TEST(MResultRecord, InitClearsThePluginError)
{
    PQLIBMRESULT pMResult = QLIBCMResultAlloc();
    // A new record has no plug-in error. Setting one turns plug-in success off, and Init turns it
    // back on.
    EXPECT_EQ(QLIBCMResultPluginSuccess(pMResult), 1);
    EXPECT_EQ(QLIBCMResultSetPluginError(pMResult), 0);
    EXPECT_EQ(QLIBCMResultPluginSuccess(pMResult), 0);
    pMResult = QLIBCMResultInit(pMResult, 2, 0);
    EXPECT_EQ(QLIBCMResultPluginSuccess(pMResult), 1);
    QLIBCMResultFree(pMResult);
}

TEST(MResultRecord, ANullRecordIsRefused)
{
    QLIBCErrSetCode(0);
    // Each call refuses a null record: pointer getters give null, setters -1 and success checks 0,
    // while freeing null is allowed.
    EXPECT_EQ(QLIBCMResultInit(nullptr, 1, 0), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QLIBCMResultExpand(nullptr, 100), nullptr);
    EXPECT_EQ(QLIBCMResultSetCoreError(nullptr, 0, 0), -1);
    EXPECT_EQ(QLIBCMResultCoreErrorsGet(nullptr), nullptr);
    EXPECT_EQ(QLIBCMResultCoreSuccess(nullptr), 0);
    EXPECT_EQ(QLIBCMResultSetPluginError(nullptr), -1);
    EXPECT_EQ(QLIBCMResultPluginSuccess(nullptr), 0);
    QLIBCMResultFree(nullptr);
    // The log line carries the source file name and the failed condition.
    EXPECT_TRUE(fixture::SyslogHas("mresult_init.cpp:"));
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != pMResult)=[0]"));
}

} // namespace

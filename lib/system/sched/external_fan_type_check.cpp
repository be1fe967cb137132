// Which fan table this model uses, from the model's defaults: whether it
// has a dual fan mode at all and, when it has, which group of the product
// line the model belongs to ("unique" is maker_platform_model).
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_str.h"
#include "qorv_sched.h"

namespace
{

// Older units whose fans run on the first table whatever the model.
const char *const kFirstTablePlatforms[] = {"ppc853x", "ppc854x"};

// Platforms shared by both generations: these models keep the first table.
struct PlatformModels {
    const char *szPlatform;
    const char *const *rgszModels;
    size_t cModels;
};
const char *const k5281Models[] = {"ds107", "ds107e", "ds207", "cs407", "rs407"};
const char *const k6281Models[] = {"ds109", "ds209", "ds409slim", "ds409"};
const PlatformModels kMixedPlatforms[] = {
    {"88f5281", k5281Models, sizeof(k5281Models) / sizeof(k5281Models[0])},
    {"88f6281", k6281Models, sizeof(k6281Models) / sizeof(k6281Models[0])},
};

int GroupOf(const char *szPlatform, const char *szModel)
{
    for (const char *szFirst : kFirstTablePlatforms) {
        if (strcmp(szPlatform, szFirst) == 0) {
            return 3;
        }
    }
    for (const PlatformModels &mixed : kMixedPlatforms) {
        if (strcmp(szPlatform, mixed.szPlatform) != 0) {
            continue;
        }
        for (size_t i = 0; i < mixed.cModels; ++i) {
            if (strcmp(szModel, mixed.rgszModels[i]) == 0) {
                return 3;
            }
        }
    }
    return 4;
}

} // namespace

int QORVExternalFanTypeCheck()
{
    char szDual[8] = {};
    int ret = QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, "support_fan_adjust_dual_mode", szDual, sizeof(szDual), 0);
    if (ret < 0) {
        QLIB_LOGERR("Cannot find the key SZK_SUPPORT_DUAL_MODE in the SZF_DEF_QORVINFO");
        return 0;
    }
    if (ret == 0) {
        return 1;
    }
    if (strcmp(szDual, "no") == 0) {
        return 2;
    }

    char szUnique[33] = {};
    if (QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, "unique", szUnique, sizeof(szUnique), 0) <= 0) {
        QLIB_LOGERR("No key named unique in [%s]", QLIB_DEFAULTS_INFO_FILE);
        return 4;
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    if (!psl) {
        QLIB_LOGERR("pTokList alloc fail");
        return 4;
    }
    int group = 4;
    if (QLIBCStrSep(szUnique, "_", &psl) != 3 || psl->nItem != 3) {
        QLIB_LOGERR("Cannot get the correct unique");
    } else if (strcmp(QLIBCSzListGet(psl, 0), "quorvane") != 0) {
        QLIB_LOGERR("Not correct unique key");
    } else {
        group = GroupOf(QLIBCSzListGet(psl, 1), QLIBCSzListGet(psl, 2));
    }
    QLIBCSzListFree(psl);
    return group;
}

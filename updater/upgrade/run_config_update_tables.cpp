// Walks the main migration table, then (for "-c" runs) the second one.
// A failing row never stops the walk: every other migration still gets its
// chance, and the run reports the failure at the end.
#include "config_upgrade.h"

namespace
{

int WalkTable(const ConfigUpdateEntry *pTable, uint32_t prevBuild, int32_t event)
{
    int result = 0;
    for (const ConfigUpdateEntry *pRow = pTable; pRow && pRow->pfnUpdate; ++pRow) {
        if (UPDTRunConfigUpdateEntry(pRow, prevBuild, event) < 0) {
            result = -1;
        }
    }
    return result;
}

} // namespace

int UPDTRunConfigUpdateTables(uint32_t prevBuild, int32_t event, int fSecondTable)
{
    int result = WalkTable(gpConfigUpdateMainTable, prevBuild, event);
    if (fSecondTable && WalkTable(gpConfigUpdateSecondTable, prevBuild, event) < 0) {
        result = -1;
    }
    return result;
}

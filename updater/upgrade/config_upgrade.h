// The configuration-upgrade runner: picks the migration steps of one
// start-up event whose build is not older than the release upgraded from,
// and runs them in table order.
#pragma once

#include <cstdint>

enum ConfigUpdateEvent : int32_t {
    CONFIG_UPDATE_BEFORE_NETWORK_START = 1,
    CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE = 2,
    CONFIG_UPDATE_BEFORE_DAZEV_START = 3,
    CONFIG_UPDATE_BEFORE_SERVICE_START = 4,
    CONFIG_UPDATE_ALL = 5,
};

// One table row; a table ends with a row whose function is null.
struct ConfigUpdateEntry {
    uint32_t build; // 0: every build
    int (*pfnUpdate)();
    int32_t event; // a ConfigUpdateEvent
};

// The two tables the runner walks; they point at the program's fixed tables
// and are the runner's whole input.
extern const ConfigUpdateEntry *gpConfigUpdateMainTable;
extern const ConfigUpdateEntry *gpConfigUpdateSecondTable;

int UPDTConfigUpgrade(const char *szVersionFile, const char *szEvent, int fSecondTable);
int UPDTRunConfigUpdateTables(uint32_t prevBuild, int32_t event, int fSecondTable);
int UPDTRunConfigUpdateEntry(const ConfigUpdateEntry *pEntry, uint32_t prevBuild, int32_t event);

// The fixed patch tables and partition-device tables of the three layouts;
// the run copies one of each into its run state.
#include "patch_plan.h"

// Loaded with three entries for a unit whose kernel reports dynamic modules; no device table is
// loaded with it.
const UPDTPatchInfo gBootPatchTable[3 + 1] = {
    {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
    {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
    {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0},
};

// Each row pairs a FIS partition name with the image file looked up in the patch folder, so
// "rd.gz" is planned from "rd.bin"; the null row stops the planning loop.
const UPDTPatchInfo gJuniorPatchTable[6 + 1] = {
    {"RedBoot", "RedBoot.msys", 0, 0, 0, 0, 0, 0, 1},
    {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
    {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
    {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 1},
    {"RedBoot Config", "RedBoot Config", 0, 0, 0, 0, 0, 0, 1},
    {"FIS Directory", "FIS Directory", 0, 0, 0, 0, 0, 0, 1},
    {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0},
};

// The last four rows are fixed partitions: the resize never takes blocks from them or shifts them.
const UPDTPatchInfo gStandardPatchTable[8 + 1] = {
    {"RedBoot", "RedBoot.msys", 0, 0, 0, 0, 0, 0, 1},
    {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
    {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
    {"AllLib.tgz", "AllLib.tgz", 0, 0, 0, 0, 0, 0, 1},
    {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 1},
    {"qorvcfg", "qorvcfg", 0, 0, 0, 0, 0, 0, 1},
    {"RedBoot Config", "RedBoot Config", 0, 0, 0, 0, 0, 0, 1},
    {"FIS Directory", "FIS Directory", 0, 0, 0, 0, 0, 0, 1},
    {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0},
};

// "FIS Directory" on /dev/mtd5 matches the directory device the junior layout reads; lookups
// ignore case and stop at the null row.
const PartitionDeviceEntry gJuniorPartitionDevices[6 + 1] = {
    {"RedBoot", "/dev/mtd0"},        {"zImage", "/dev/mtd1"},        {"rd.gz", "/dev/mtd2"}, {"vendor", "/dev/mtd3"},
    {"RedBoot Config", "/dev/mtd4"}, {"FIS Directory", "/dev/mtd5"}, {nullptr, nullptr},
};

// Here the directory is /dev/mtd7, and "RedBoot" is /dev/mtd0, whose checksum is compared with the
// boot-loader image.
const PartitionDeviceEntry gStandardPartitionDevices[8 + 1] = {
    {"RedBoot", "/dev/mtd0"},        {"zImage", "/dev/mtd1"},        {"rd.gz", "/dev/mtd2"},
    {"AllLib.tgz", "/dev/mtd3"},     {"vendor", "/dev/mtd4"},        {"qorvcfg", "/dev/mtd5"},
    {"RedBoot Config", "/dev/mtd6"}, {"FIS Directory", "/dev/mtd7"}, {nullptr, nullptr},
};

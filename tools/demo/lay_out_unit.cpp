// lay_out_unit: lays out, inside the sandbox, a simulated appliance ready
// for a patch run, with the test fixture that the whole-run tests use.
// Usage: lay_out_unit standard|junior|boot [patch-model]
// A patch model other than the unit's makes the run fail its analysis.
//    or: lay_out_unit build540
// An appliance whose configuration is still that of build 540, for a
// configuration upgrade.
#include <cstdio>
#include <cstring>
#include <string>

#include "fixture.h"
#include "fixture_oldsystem.h"
#include "fixture_tree.h"

int main(int argc, char **argv)
{
    if (argc < 2 || !fixture::InSandbox()) {
        (void)fprintf(stderr, "usage (inside the sandbox): lay_out_unit standard|junior|boot [patch-model]\n");
        return 2;
    }
    if (strcmp(argv[1], "build540") == 0) {
        fixture::LayOutMigratedSystem();
        fixture::LayOutTree(fixture::kBuild540Tree);
        fixture::LayOutBuild540Data();
        printf("unit: configuration of build 540, the database on the system partition, a photo share on "
               "/volume1\n");
        return 0;
    }
    fixture::RunLayout layout = fixture::RunLayout::Standard;
    if (strcmp(argv[1], "junior") == 0) {
        layout = fixture::RunLayout::Junior;
    } else if (strcmp(argv[1], "boot") == 0) {
        layout = fixture::RunLayout::BootPartition;
    } else if (strcmp(argv[1], "standard") != 0) {
        (void)fprintf(stderr, "unknown layout %s\n", argv[1]);
        return 2;
    }
    fixture::RunUnit unit = fixture::RunUnitFor(layout);
    // The settings a unit in use holds, its interface at the standard MTU:
    // the run has nothing to change there and nothing to complain about.
    unit.system.info = {{"unique", unit.system.unique},
                        {"hostname", "qorvstore"},
                        {"eth0_mtu", "1500"},
                        {"codepage", "enu"},
                        {"language", "def"},
                        {"maillang", "enu"},
                        {"timezone", "Amsterdam"},
                        {"admin_port", "5000"},
                        {"runftpd", "no"},
                        {"runafp", "no"}};
    if (argc > 2) {
        unit.patch.version["unique"] = argv[2];
    }
    fixture::LayOutRunUnit(unit);
    printf("unit: %s, model %s, build %s; patch in %s for %s, build %s\n", argv[1], unit.system.unique.c_str(),
           unit.system.buildnumber.c_str(), unit.patch.folder.c_str(), unit.patch.version["unique"].c_str(),
           unit.patch.version["buildnumber"].c_str());
    for (const auto &[name, data] : unit.images) {
        printf("  new image %-16s %8zu bytes\n", name.c_str(), data.size());
    }
    return 0;
}

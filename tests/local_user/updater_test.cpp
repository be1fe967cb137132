// The updater's names in "/tmp" against what a local user plants there.
#include <gtest/gtest.h>

#include "fixture.h"
#include "fixture_plant.h"
#include "updater.h"

namespace
{

TEST(PlantedUpdaterNames, TheProgressFileIsWrittenOnlyAsAFileOfRoots)
{
    fixture::PlantCase c;
    c.writer = "UPDTSetProgress";
    c.name = SZF_UPDATE_PROGRESS;
    c.call = [] { return UPDTSetProgress('P', 10) == 0; };
    c.check = [](fixture::Plant, bool succeeded) -> std::string {
        if (!succeeded) {
            return "the progress was not written";
        }
        std::string text = fixture::ReadFile(SZF_UPDATE_PROGRESS);
        return text.rfind("P:10:", 0) == 0 ? "" : "the progress file holds \"" + text + "\"";
    };
    fixture::RunPlantCase(c);
}

} // namespace

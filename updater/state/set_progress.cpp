// Reports the run's stage and percentage in the progress file.
#include <string>

#include "updater.h"

int UPDTSetProgress(char chStage, int value)
{
    std::string strLine = std::string(1, chStage) + ":" + std::to_string(value) + ":      ";
    return UPDTWriteLockedFile(SZF_UPDATE_PROGRESS, strLine.c_str(), 1);
}

// Reports the run's stage and percentage in the progress file.
#include <cstdio>

#include "updater.h"

int UPDTSetProgress(char chStage, int value)
{
    char szLine[64];
    snprintf(szLine, sizeof(szLine), "%c:%d:      ", chStage, value);
    return UPDTWriteLockedFile(SZF_UPDATE_PROGRESS, szLine, 1);
}

// The maker's serial number of the unit.
#include "qorv_sysfacts.h"

int QORVSerialNumberGet(char *szSerial, int cbSize)
{
    return QORVExternalGetSerialNumber(szSerial, cbSize, QORV_SERIAL);
}

// The custom serial number of the unit, set by a reseller.
#include "qorv_sysfacts.h"

int QORVCustomSerialNumberGet(char *szSerial, int cbSize)
{
    return QORVExternalGetSerialNumber(szSerial, cbSize, QORV_SERIAL_CUSTOM);
}

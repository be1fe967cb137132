// Windows domain and directory (LDAP) membership: the questions the rest of
// the system asks of the share configuration's [global] section, the info
// file's SMB switch and the domain tools' private files.
#pragma once

// 1 when the SMB service is on ("runsamba" of "/etc/qorvinfo.conf" is "yes",
// without regard to case), else 0, also when the info lock or the read
// fails; it never sets an error code of its own.
int QORVWinIsSambaEnabled();

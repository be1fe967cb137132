// Volume paths: every data volume is reached below "/" as "/volume<N>",
// "/volumeX<N>", "/volumeUSB<N>" or "/volumeSATA<N>"; the one parser turns
// such a path into the volume's number and kind.
#pragma once

// Volume kinds, one bit each so callers can ask for several at once.
enum : int {
    QORV_VOLUME_INTERNAL = 1,   // "/volume" + number
    QORV_VOLUME_INTERNAL_X = 2, // "/volumeX" + number, internal of the second kind
    QORV_VOLUME_USB = 4,        // "/volumeUSB" + number
    QORV_VOLUME_SATA = 8,       // "/volumeSATA" + number, an eSATA disk
};

struct QORVVOLPATH {
    int nNumber; // the volume number
    int nKind;   // one of the kinds above
};

// Parses a volume path (a path below the volume is allowed for every kind;
// USB and eSATA numbers may be followed by anything). 1 with both fields
// set; 0 for a path of no supported form, logged at debug priority, the
// record untouched; -1 with 0x0D00 for a null argument.
int QORVVolumePathParse(const char *szPath, QORVVOLPATH *pVolPath);

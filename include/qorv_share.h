// Share lookups: the questions asked about shared folders and the paths
// they live on.
#pragma once

// State of a folder path: 1 an existing folder, 0 missing or not a folder,
// -1 when it cannot be examined (0x0D00 for a null path, one of a single
// character, or one not beginning with "/").
int QORVShareCheckFolderState(const char *szPath);

// What the extended-attribute operations share inside: the split of an
// entry's path into its folder and last component, and the folding of a
// long last component.
#pragma once

#include <string>

namespace ea
{

// The path with one trailing '/' dropped.
std::string DropTrailingSlash(const char *szPath);
// The last component of a path (all of it when it holds no '/').
std::string LastComponent(const std::string &path);
// The part up to and including the last '/' ("" when there is none).
std::string FolderPrefix(const std::string &path);
// NAME' of a stream file name: NAME itself up to QORV_EA_FOLD_LEN bytes,
// else folded to exactly that many bytes, keeping an extension of up to six
// bytes and marking the cut with a character of the bytes it drops.
std::string FoldName(const std::string &name);
// Copies text into the caller's buffer; false when it does not fit.
bool PutResult(const std::string &text, char *szBuf, int cbBuf);

} // namespace ea

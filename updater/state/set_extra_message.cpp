// Leaves a sentence for the user interface under "extramsg" of the message
// file; a key already there is replaced.
#include "qlib_file.h"
#include "updater.h"

int UPDTSetExtraMessage(const char *szSentence)
{
    return QLIBCFileSetKeyValue(SZF_UPDATE_MESSAGE, SZK_EXTRAMSG, szSentence, SZ_MESSAGE_FORMAT) > 0 ? 0 : -1;
}

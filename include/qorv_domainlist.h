// Lists of a Windows domain's users and groups, and the caches built from
// them: here the web file manager's cached lists of the shares a domain
// user may see.
#pragma once

#define QORV_WEBFM_CACHE_DIR "/tmp/webfm"

// Removes every entry of "/tmp/webfm" whose name contains
// "webfm.domain.validshare". 0, or -1 when the folder cannot be opened
// (0x0900).
int QORVWinWebfmDomainCacheClean();

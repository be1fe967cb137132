// The background fetch of the domain lists, shared by the fetch and the
// two database refreshes that follow one.
#pragma once

// Fetches a list (0 users, 1 groups) as QORVWinGetDomainUG does. *pblChild
// tells the process that must end itself with _exit after what follows the
// fetch: the background process, never the caller.
int DomainListFetch(int iList, bool *pblChild);
// Runs a net listing of a list through the servers of szServers. 0 when
// one run gave a non-empty list, else -1.
int WINIDomainUGByNet(int iList, const char *szServers);
// The refresh of the user (0) or group (1) database from its domain list;
// see QORVUserDBDomainRebuild. A background fetch started here ends its
// process after its own refresh.
int DomainDbRefresh(int iList, int fForce);

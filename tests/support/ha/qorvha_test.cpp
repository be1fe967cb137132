// A stand-in for the appliance's HA library, installed by the tests at
// "/usr/qorv/qorvha/lib/libqorvha.so". It keeps its state in plain files
// under "/tmp/qorvha" so that a test can arm it and read it back:
//   calls  one line per call with its arguments, oldest first
//   fail   names of symbols that answer -1 (one a line)
// Built without QORVHASpaceDelete (QORVHA_NO_DELETE) it stands for a
// library that lacks a symbol.
// It is plain C underneath, so that closing it really unloads it and a
// test can install another in its place.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "qorv_space.h"

namespace
{

#define QORVHA_DIR "/tmp/qorvha"

void Log(const char *szFormat, const char *szArg1 = "", const char *szArg2 = "", int nArg = 0)
{
    mkdir(QORVHA_DIR, 0755);
    FILE *fp = fopen(QORVHA_DIR "/calls", "a");
    if (!fp) {
        return;
    }
    fprintf(fp, szFormat, szArg1, szArg2, nArg);
    fputc('\n', fp);
    fclose(fp);
}

bool Fails(const char *szSym)
{
    FILE *fp = fopen(QORVHA_DIR "/fail", "r");
    if (!fp) {
        return false;
    }
    char szLine[256];
    bool blFails = false;
    while (!blFails && fgets(szLine, sizeof(szLine), fp)) {
        szLine[strcspn(szLine, "\n")] = '\0';
        blFails = strcmp(szLine, szSym) == 0;
    }
    fclose(fp);
    return blFails;
}

const char *Ref(const SPACE_INFO *pSpace)
{
    return pSpace ? pSpace->szReference : "(null)";
}

} // namespace

extern "C" {

int HAEnvPathInit(void *)
{
    Log("HAEnvPathInit");
    return Fails("HAEnvPathInit") ? -1 : 0;
}

int QORVDrbdNameGet(SPACE_INFO *pSpace, char *szBuf, int cbBuf)
{
    Log("QORVDrbdNameGet %s%s%d", Ref(pSpace), " ", cbBuf);
    if (Fails("QORVDrbdNameGet") || !szBuf || cbBuf <= 0) {
        return -1;
    }
    snprintf(szBuf, static_cast<size_t>(cbBuf), "/dev/drbd1");
    return 0;
}

int QORVHASpaceCreate(SPACE_INFO *pSpace, const char *szUnder)
{
    Log("QORVHASpaceCreate %s %s", Ref(pSpace), szUnder ? szUnder : "(null)");
    return Fails("QORVHASpaceCreate") ? -1 : 1;
}

#ifndef QORVHA_NO_DELETE
int QORVHASpaceDelete(SPACE_INFO *pSpace)
{
    Log("QORVHASpaceDelete %s", Ref(pSpace));
    // Any result but 0 is a failure to the layer, even a positive one.
    return Fails("QORVHASpaceDelete") ? 1 : 0;
}
#endif
}

// The one entry point of the encryption actions. Lock and mount are
// announced to the "share_encryption_action" hooks before and after.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_shareenc_int.h"

namespace
{

// Maps an action number to its handler. An unknown number gives ERR_EXTERNAL and -1 without
// running anything.
int ActionRun(int iAction, PQORVSHAREENCACTION pAction)
{
    switch (iAction) {
    case QORV_ENC_ACTION_LOCK:
        return ShareEncryptionLock(pAction);
    case QORV_ENC_ACTION_MOUNT:
        return shareenc::Mount(pAction);
    case QORV_ENC_ACTION_KEY_SAVE:
        return ShareEncryptionKeySave(pAction);
    case QORV_ENC_ACTION_KEY_VERIFY:
        return ShareEncryptionKeyVerify(pAction);
    case QORV_ENC_ACTION_KEY_EXPORT:
        return shareenc::KeyExport(pAction);
    case QORV_ENC_ACTION_PATH_GET:
        return QORVShareEncryptionPathGet(pAction);
    case QORV_ENC_ACTION_RENAME:
        return shareenc::KeyRename(pAction);
    case QORV_ENC_ACTION_REMOVE:
        return shareenc::Remove(pAction);
    default:
        QLIB_LOGERR("Unknown action: %d", iAction);
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
}

} // namespace

int QORVShareEncryptionAction(int iAction, PQORVSHAREENCACTION pAction)
{
    if (!pAction) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The name is checked once here for every action, before any hook or handler sees it.
    if (!shareenc::NameValid(pAction->szName, sizeof(pAction->szName))) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Only lock and mount go through the hooks. Every other action runs directly.
    if (iAction != QORV_ENC_ACTION_LOCK && iAction != QORV_ENC_ACTION_MOUNT) {
        return ActionRun(iAction, pAction);
    }

    SHAREENC_PLUGIN_DATA data{};
    data.iAction = iAction;
    data.pAction = pAction;
    PQORVSHARE pShare = nullptr;
    bool fFetched = false;
    if (shareenc::ShareUse(pAction, &pShare, &fFetched) != 0) {
        return -1;
    }
    // The hooks need only the share's path, so a fetched record is freed straight after the copy,
    // whether or not the copy fit.
    int fit = QLIBCCopyOut(data.szPath, sizeof(data.szPath), pShare->szPath);
    if (fFetched) {
        QORVShareFree(pShare);
    }
    if (fit != 0) {
        return -1;
    }
    // A plugin init failure stops the call before the action runs.
    if (QORVPluginInit("share", "share_encryption_action", &data.stPlugin) != 0) {
        QLIB_LOGERR("Fail to do plugin init[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    // A failing PRE hook is only logged. The action still runs.
    if (ShareEncryptionPluginRun(QORV_PLUGIN_PRE, &data) != 0) {
        QLIB_LOGERR("Fail to execute share plugin (PRE)");
    }
    data.nResult = ActionRun(iAction, pAction);
    // The action's error code is saved here, because the POST hook and plugin exit can overwrite
    // it. It is restored just before returning.
    int err = QLIBCErrGet();
    if (ShareEncryptionPluginRun(QORV_PLUGIN_POST, &data) != 0) {
        QLIB_LOGERR("Fail to execute share plugin (POST)");
    }
    if (QORVPluginExit(&data.stPlugin) != 0) {
        QLIB_LOGERR("Fail to do plugin exit[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }
    QLIBCErrSetCode(err);
    return data.nResult;
}

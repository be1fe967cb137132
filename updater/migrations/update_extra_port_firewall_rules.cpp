// Turns the extra ports that the web file manager and the IP-camera
// application once kept in the settings into firewall service
// definitions: the old service names in the firewall rules become the
// definitions' section names, the definition file "qorv_apachesys.sc" is
// installed into the system's service folder, and the eight port keys go.
//
// The definition is built in a private folder, and the keys go only once it
// is installed, so a failed install loses no port and the next start tries
// again. Once the keys are gone and the definition is there, a later walk
// leaves it alone: without keys it would install the default ports over
// the user's.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_firewall.h"
#include "qorv_service.h"

namespace
{

const char *const kDefName = "qorv_apachesys.sc";

// One service definition of an extra port.
struct EXTRAPORT {
    const char *szSection;
    const char *szTitle;
    const char *szTitleKey;
    const char *szDesc;
    const char *szDescKey;
    const char *szOldName; // the service's name in the rules of older releases
    const char *szEnableKey;
    const char *szPortKey;
    const char *szDefaultPort;
};

const EXTRAPORT kExtraPorts[] = {
    {"QORV.QVK.App.BinderWharf3.Instance_http", "Binder Wharf (Extra)", "firewall:firewall_service_opt_file_extra",
     "Extra HTTP port", "firewall:firewall_service_desc_file_extra", "binder_wharf_extra", "customizedbinderwharf",
     "vdk_httpport", "7000"},
    {"QORV.QVK.App.BinderWharf3.Instance_https", "Binder Wharf (Extra)", "firewall:firewall_service_opt_file_extra",
     "Additional HTTPS port", "firewall:firewall_service_desc_file_https_extra", "binder_wharf_https_extra",
     "vdk_httpsenable", "vdk_httpsport", "7001"},
    {"QORV.QVK.WardenWharf_http", "Warden Wharf", "firewall:firewall_service_opt_surveillance_extra",
     "HTTP (Additional port)", "firewall:firewall_service_desc_surveillance_extra", "warden_wharf_extra", "ymt_enable",
     "SurveillancePort", "9900"},
    {"QORV.QVK.WardenWharf_https", "Warden Wharf", "firewall:firewall_service_opt_surveillance_extra",
     "HTTPS (Additional port)", "firewall:firewall_service_desc_surveillance_https_extra", "warden_wharf_https_extra",
     "ymt_httpsenable", "secure_SurveillancePort", "9901"},
};

// Replaces a service name in every rule file, as on the unit: busybox's
// find runs sed on each file of "/etc/firewall". 0, or -1.
int RenameInRules(const char *szOld, const char *szNew)
{
    std::string expr = std::string("s/") + szOld + "/" + szNew + "/g";
    const char *rgszArgv[] = {"busybox", "find", QORV_FIREWALL_DIR, "-type", "f", "-exec",
                              "sed",     "-i",   expr.c_str(),      "{}",    ";", nullptr};
    return QLIBCProcExecv("/bin/busybox", const_cast<char *const *>(rgszArgv), 1) == 0 ? 0 : -1;
}

// The port of a section: the key's text (up to 15 characters), or the
// default when the key is absent or cannot be read.
std::string PortOf(const EXTRAPORT &port)
{
    char szPort[16] = "";
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, port.szPortKey, szPort, sizeof(szPort), 0) > 0) {
        return szPort;
    }
    return port.szDefaultPort;
}

std::string SectionOf(const EXTRAPORT &port)
{
    std::string text = std::string("[") + port.szSection + "]\n";
    auto line = [&text](const char *szKey, const std::string &value) {
        text += std::string(szKey) + "=\"" + value + "\"\n";
    };
    line("title", port.szTitle);
    line("title_key", port.szTitleKey);
    line("desc", port.szDesc);
    line("desc_key", port.szDescKey);
    line("port_forward", "yes");
    line("dst.ports", PortOf(port) + "/tcp");
    return text;
}

bool AnyPortKey()
{
    char szValue[2];
    for (const EXTRAPORT &port : kExtraPorts) {
        for (const char *szKey : {port.szEnableKey, port.szPortKey}) {
            // A value too long for the buffer is there all the same.
            if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, szValue, sizeof(szValue), 0) != 0) {
                return true;
            }
        }
    }
    return false;
}

// Writes the definition into a file of its own name in a new private
// folder. 0 with szDir and strFile set, or -1 (logged).
int WriteDefinition(const std::string &text, char *szDir, std::string &strFile)
{
    if (!mkdtemp(szDir)) {
        QLIB_LOGERR("Failed to open %s (%s)", szDir, strerror(errno));
        return -1;
    }
    strFile = std::string(szDir) + "/" + kDefName;
    int fd = open(strFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        QLIB_LOGERR("Failed to open %s (%s)", strFile.c_str(), strerror(errno));
        return -1;
    }
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        QLIB_LOGERR("Failed to write %s (%s)", strFile.c_str(), strerror(err));
        return -1;
    }
    return 0;
}

} // namespace

int UpdateExtraPortFirewallRules()
{
    for (int i = 0; i < 2; ++i) {
        if (RenameInRules(kExtraPorts[i].szOldName, kExtraPorts[i].szSection) != 0) {
            QLIB_LOGERR("Fail to replace %s", kExtraPorts[i].szOldName);
        }
    }
    std::string strInstalled = std::string(QORV_SERVICE_DEF_DIR_SYSTEM) + "/" + kDefName;
    if (!AnyPortKey() && QLIBCFileExist(strInstalled.c_str())) {
        return 0;
    }

    std::string strDef;
    for (int i = 0; i < 4; ++i) {
        const EXTRAPORT &port = kExtraPorts[i];
        bool fOn = QLIBCFileCheckKeyValue(QLIB_INFO_FILE, port.szEnableKey, "yes", 1) == 1;
        if (fOn) {
            strDef += SectionOf(port);
        }
        if (i < 2) {
            continue;
        }
        // The IP-camera application's ports: rules of a port switched off
        // lose the service.
        if (fOn) {
            if (RenameInRules(port.szOldName, port.szSection) != 0) {
                QLIB_LOGERR("Fail to replace %s", port.szOldName);
            }
        } else if (QORVFirewallServRemoveRec(port.szOldName) < 0) {
            QLIB_LOGERR("Remove service record in firewall rule fail![0x%04X %s:%d]", QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        }
    }

    char szDir[] = "/tmp/qorv_apachesys.XXXXXX";
    std::string strFile;
    int ret = WriteDefinition(strDef, szDir, strFile);
    if (ret == 0 && QORVServiceConfInstall(strFile.c_str(), QORV_SERVICE_CONF_SYSTEM) < 0) {
        QLIB_LOGERR("install configue file fail! (%s)", kDefName);
        ret = -1;
    }
    // Only the folder mkdtemp made is removed: a failed mkdtemp leaves a
    // name in "/tmp" that may be anyone's.
    if (!strFile.empty()) {
        unlink(strFile.c_str());
        rmdir(szDir);
    }
    if (ret != 0) {
        return -1;
    }
    for (const EXTRAPORT &port : kExtraPorts) {
        QLIBCFileRemoveKey(QLIB_INFO_FILE, port.szEnableKey);
        QLIBCFileRemoveKey(QLIB_INFO_FILE, port.szPortKey);
    }
    return 0;
}

// Writes "/etc/group" and "/etc/group_desc" whole from the group database,
// after every change: the index line, then the local groups in rising gid
// order with their descriptions. Both files are written to temporary files
// beside them with the old files' mode and owner, flushed and synced, and
// only then renamed over the old ones, so a power cut leaves either the old
// or the new files, never an empty group file.
//
// The database holds the change the dump was to carry out. While the files
// are not (both) written, the parts' sync times read 0, so whoever opens
// the database next rebuilds it from the files: a change the dump could not
// write never reaches the files later, after its caller was told it failed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

namespace
{

// One temporary file of the dump: its text is gathered first and written
// in one go.
struct DumpFile {
    const char *szTmp;
    const char *szFile;
    std::string text;
    FilePtr fp = nullptr;

    // Creates the temporary file with the mode and owner of the file it
    // will replace (0644 and this process's when there is none), before
    // any byte is in it.
    bool Open()
    {
        struct stat st;
        bool blOld = stat(szFile, &st) == 0;
        mode_t mode = blOld ? (st.st_mode & 07777) : 0644;
        FdGuard fd(open(szTmp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.fd < 0 || fchmod(fd.fd, mode) != 0 ||
            (blOld && (st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd.fd, st.st_uid, st.st_gid) != 0)) {
            return false;
        }
        fp.reset(fdopen(fd.fd, "w"));
        if (!fp) {
            return false;
        }
        fd.fd = -1;
        return true;
    }

    // Writes the text, flushes and syncs. False with the error record set.
    bool Commit()
    {
        errno = 0;
        if (fwrite(text.data(), 1, text.size(), fp.get()) != text.size() || fflush(fp.get()) != 0) {
            int err = errno ? errno : EIO;
            errno = err;
            QLIB_LOGERR("fflush() failed!! errno=%d/%m", err);
            QLIB_ERR_SET(err == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
            return false;
        }
        if (fsync(fileno(fp.get())) != 0) {
            int err = errno;
            QLIB_LOGERR("fsync() failed!! errno=%d/%m", err);
            QLIB_ERR_SET(err == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
            return false;
        }
        return true;
    }
};

// One part's lines, gathered by a walk in key order and written in gid
// order: the lines lie one after the other in one buffer, so a dump of many
// groups makes no allocation per line.
struct PartLines {
    static constexpr size_t kAbsent = SIZE_MAX;
    struct Line {
        size_t off; // kAbsent when the group has no line in the part
        size_t cb;
    };
    std::string text;
    std::vector<Line> lines; // by place in gid order
    bool Has(size_t i) const { return lines[i].off != kAbsent; }
    std::string_view Get(size_t i) const { return std::string_view(text).substr(lines[i].off, lines[i].cb); }
};

// Takes the line of every listed group from one walk over the part: each
// line is appended once to pLines->text as the walk meets it, and its
// place and length are noted by group; a group without one keeps
// PartLines::kAbsent. False with the error record set.
bool GatherPart(const accounts::IdOrderKeys &groups, PQLIBBDB pDb, PartLines *pLines)
{
    pLines->text.clear();
    pLines->lines.assign(groups.Count(), PartLines::Line{PartLines::kAbsent, 0});
    return groups.Gather(pDb, [pLines](size_t i, std::string_view value) {
        pLines->lines[i] = {pLines->text.size(), value.size()};
        pLines->text.append(value);
    });
}

// Gathers the lines of the local groups in rising gid order with their
// descriptions. False with the error record set.
bool GatherGroups(PQORVGROUPDB pGroupDB, DumpFile &group, DumpFile &desc)
{
    // The group dump's walks log nothing of their own: a failure is
    // reported by the caller through the error record.
    accounts::IdOrderKeys groups(false);
    PartLines names, descs;
    if (!groups.List(pGroupDB->pGRPGID) || !GatherPart(groups, pGroupDB->pGRPName, &names) ||
        !GatherPart(groups, pGroupDB->pGRPDesc, &descs)) {
        return false;
    }
    group.text.reserve(group.text.size() + names.text.size() + groups.Count());
    desc.text.reserve(descs.text.size() + groups.Count());
    for (size_t i = 0; i < groups.Count(); ++i) {
        if (!groups.Written(i)) {
            continue;
        }
        if (!names.Has(i)) {
            QLIB_LOGERR("QLIBCSzHashGetValue(%s) failed", groups.Key(i).c_str());
            QLIB_ERR_SET(ERR_NOT_FOUND);
            return false;
        }
        group.text.append(names.Get(i));
        group.text += '\n';
        if (descs.Has(i)) {
            desc.text.append(descs.Get(i));
            desc.text += '\n';
        }
    }
    return true;
}

} // namespace

int QORVGroupDBDump(PQORVGROUPDB pGroupDB)
{
    if (!pGroupDB || !pGroupDB->pGRPName || !pGroupDB->pGRPGID || !pGroupDB->pGRPDesc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBBDB rgpParts[] = {pGroupDB->pGRPName, pGroupDB->pGRPGID, pGroupDB->pGRPDesc};
    DumpFile group{QORV_GROUP_TMP_FILE, QORV_GROUP_FILE, {}};
    DumpFile desc{QORV_GROUP_DESC_TMP_FILE, QORV_GROUP_DESC_FILE, {}};
    auto fail = [&]() {
        int code = QLIBCErrGet();
        const char *szFile = QLIBCErrGetFile();
        int line = QLIBCErrGetLine();
        for (DumpFile *p : {&group, &desc}) {
            p->fp.reset();
        }
        GROUPIRemoveTempFiles();
        QLIBCBdbSyncTimesClear(rgpParts, GROUP_DB_NPARTS);
        QLIBCErrSet(code ? code : ERR_WRITE, szFile, line);
        return -1;
    };

    for (DumpFile *p : {&group, &desc}) {
        if (!p->Open()) {
            QLIB_LOGERR("Fail to open file[%s]", p->szTmp);
            QLIB_ERR_SET(ERR_OPEN);
            return fail();
        }
    }

    void *pValue = nullptr;
    int cbValue = 0;
    int32_t gidCurrent = 0;
    int ret =
        QLIBCBdbGet(pGroupDB->pGRPGID, QORV_GROUP_CURRENT_GID_KEY, QORV_GROUP_CURRENT_GID_KEY_LEN, &pValue, &cbValue);
    if (ret == 0 && cbValue == static_cast<int>(sizeof(gidCurrent))) {
        memcpy(&gidCurrent, pValue, sizeof(gidCurrent));
    }
    QLIBCBdbFree(pValue);
    if (ret != 0 || cbValue != static_cast<int>(sizeof(gidCurrent))) {
        if (ret == 0) {
            QLIB_ERR_SET(ERR_READ);
        }
        QLIB_LOGERR("QLIBCBdbGet(#CURRENT_GID) failed, qorverr=0x%04X", QLIBCErrGet());
        return fail();
    }
    char szIndex[64];
    (void)snprintf(szIndex, sizeof(szIndex), QORV_GROUP_GID_INDEX_FORMAT, QORV_GROUP_GID_INDEX_MARKER, gidCurrent);
    group.text = szIndex;

    if (!GatherGroups(pGroupDB, group, desc)) {
        return fail();
    }
    if (!group.Commit() || !desc.Commit()) {
        return fail();
    }

    // From the first rename on, the files may be newer than the database
    // says, until the new times are stored below.
    if (QLIBCBdbSyncTimesClear(rgpParts, GROUP_DB_NPARTS) != 0) {
        return fail();
    }
    if (GROUPIRenameTempFiles() != 0) {
        QLIB_LOGERR("GROUPIRenameTempFiles() failed!! errno=%d/%m", errno);
        return fail();
    }
    if (GROUPIRemoveTempFiles() != 0) {
        QLIB_LOGERR("GROUPIRemoveTempFiles() failed!! errno=%d/%m", errno);
        return -1;
    }
    if (GroupDbConfSyncTimeSet(pGroupDB, group.fp.get(), desc.fp.get()) != 0) {
        QLIB_LOGERR("GroupDbConfSyncTimeSet() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    return 0;
}

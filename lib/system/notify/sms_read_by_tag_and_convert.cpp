// Composes an SMS text from its template section: the texts after
// "Subject: " of the section's lines, with the SMS macros replaced, joined
// into one line whose words the provider's separator joins. SMS texts
// always come from the English templates.
#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_notify.h"
#include "qorv_notify_int.h"

namespace
{

// Without a folder, the default English mail texts are used. The custom folder, matched as an
// exact string, maps to one fixed file. Any other folder is joined to "enu/mails" with no
// separator, so it is expected to end in a slash.
std::string TemplatePath(const char *szTemplateDir)
{
    if (!szTemplateDir) {
        return std::string(QORV_NOTIFY_TEXTS_DIR) + "enu/mails";
    }
    if (strcmp(szTemplateDir, QORV_NOTIFY_CUSTOM_DIR) == 0) {
        return QORV_NOTIFY_CUSTOM_FILE;
    }
    return std::string(szTemplateDir) + "enu/mails";
}

// Copies the subject texts of the section. 1 copied, 0 not found, -1 failed.
int CopySubjects(const char *szTemplate, const char *szTag, NotifyIWorkFile *pWork)
{
    FilePtr fp(fopen(szTemplate, "re"));
    if (!fp) {
        QLIB_LOGERR("Failed to open %s. (%s)", szTemplate, strerror(errno));
        return -1;
    }
    // The work file is made only after the template opened, so a missing template leaves no work
    // file behind.
    if (!pWork->Create("/tmp/tempSMS.")) {
        QLIB_LOGERR("Failed to open %s. (%s)", "/tmp/tempSMS.XXXXXX", strerror(errno));
        return -1;
    }
    const std::string_view mark = "Subject: ";
    int ret = NotifyISectionRead(fp.get(), szTag, [&](std::string_view line) {
        // Lines without "Subject: " add nothing. For "Subject: Disk %HOSTNAME% full\n" the bytes
        // "Disk %HOSTNAME% full\n" are written, line end included; SmsIConvertMacros later removes
        // the line ends.
        size_t at = line.find(mark);
        if (at == std::string_view::npos) {
            return true;
        }
        std::string_view text = line.substr(at + mark.size());
        if (fwrite(text.data(), 1, text.size(), pWork->fp) != text.size()) {
            QLIB_LOGERR("Failed to write [%s] to file. (%s)", std::string(text).c_str(), strerror(errno));
            return false;
        }
        return true;
    });
    // The template closes first. The work file is flushed and closed only when the section was
    // found; on any other result it stays open until the destructor removes it.
    fp.reset();
    if (ret == 1 && !pWork->Close()) {
        QLIB_LOGERR("Failed to write [%s] to file. (%s)", pWork->path.c_str(), strerror(errno));
        return -1;
    }
    return ret;
}

int CopyText(const char *szWork, char *szText, int cbText)
{
    if (!szText || cbText < 1) {
        QLIB_LOGERR("Bad parameter.");
        return -1;
    }
    // Zeroed first, so a failed read leaves the caller an empty string.
    memset(szText, 0, static_cast<size_t>(cbText));
    std::string text, why;
    if (NotifyIFileRead(szWork, &text, &why) != NotifyIRead::Ok) {
        QLIB_LOGERR("%s", why.c_str());
        return -1;
    }
    // The view stops at the first NUL byte of the file.
    NotifyICopyOut(std::string_view(text.c_str()), szText, cbText);
    return 0;
}

} // namespace

int QORVSmsReadByTagAndConvert(const char *szLang, const char *szTag, const char *szSepChar, char *szText, int cbText,
                               PQLIBSZHASH *ppshMacros, const char *szTemplateDir)
{
    if (!szLang || !szTag) {
        QLIB_LOGERR("Bad parameter.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SzHashOwner own;
    PQLIBSZHASH *ppsh = NotifyIMacroHash(ppshMacros, &own);
    if (!ppsh) {
        QLIB_LOGERR("Failed to alloc memory for hash.");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    NotifyIWorkFile work;
    // work lives to the end of this function, so its file is removed on every return once it has
    // been made.
    int found = CopySubjects(TemplatePath(szTemplateDir).c_str(), szTag, &work);
    if (found != 1) {
        QLIB_LOGERR("Failed to read SMS message tag [%s].", szTag);
        // 0 means the tag is not in the template; -1 covers failures to open, create or write.
        QLIB_ERR_SET(found == 0 ? ERR_NOT_FOUND : ERR_READ);
        return -1;
    }
    if (SmsIConvertMacros(work.path.c_str(), ppsh, szSepChar) != 0) {
        QLIB_LOGERR("Failed to convert SMS message.");
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (CopyText(work.path.c_str(), szText, cbText) != 0) {
        QLIB_LOGERR("Failed to get SMS message content from temp file.");
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return 0;
}

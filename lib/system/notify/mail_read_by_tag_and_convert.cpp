// Composes a notification mail from its template section: the section is
// copied into a work file (each line without its trailing blanks), the
// macros are replaced there, and the text is split into the subject (the
// rest of the "Subject:" line) and the body (what follows that line, from
// its first non-blank on, after whatever stood before the "Category:" or
// "Subject:" line). A mail that cannot be composed leaves an event-log
// entry through the mail failure reporter.
#include <syslog.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_notify.h"
#include "qorv_notify_int.h"

namespace
{

// The template file the section is read from.
std::string TemplatePath(const char *szLang, const char *szTemplateDir)
{
    if (!szTemplateDir) {
        return std::string(QORV_NOTIFY_TEXTS_DIR) + szLang + "/mails";
    }
    if (strcmp(szTemplateDir, QORV_NOTIFY_CUSTOM_DIR) == 0) {
        return QORV_NOTIFY_CUSTOM_FILE;
    }
    return std::string(szTemplateDir) + szLang + "/mails";
}

// Copies the section into the work file. 1 copied, 0 not found, -1 failed.
int CopySection(const char *szTemplate, const char *szTag, NotifyIWorkFile *pWork)
{
    FilePtr fp(fopen(szTemplate, "re"));
    if (!fp) {
        NOTIFY_LOG_FN("Failed to open %s. (%s)", szTemplate, strerror(errno));
        return -1;
    }
    if (!pWork->Create("/tmp/tempmail.")) {
        NOTIFY_LOG_FN("Failed to open %s. (%s)", "/tmp/tempmail.XXXXXX", strerror(errno));
        return -1;
    }
    int ret = NotifyISectionRead(fp.get(), szTag, [&](std::string_view line) {
        std::string text(NotifyITrimEnd(line, "\t \r\n"));
        if (fprintf(pWork->fp, "%s\n", text.c_str()) < 0) {
            syslog(LOG_ERR, "%s (%d) Failed to write [%s] to file. (%s)", "CopySection", __LINE__, text.c_str(),
                   strerror(errno));
            return false;
        }
        return true;
    });
    fp.reset();
    if (ret == 1 && !pWork->Close()) {
        NOTIFY_LOG_FN("Failed to write [%s] to file. (%s)", pWork->path.c_str(), strerror(errno));
        return -1;
    }
    return ret;
}

// Splits the converted text into the two buffers. 0 or -1.
int Split(const char *szWork, char *szSubject, int cbSubject, char *szContent, int cbContent)
{
    if (!szSubject || !szContent || cbSubject < 1 || cbContent < 1) {
        NOTIFY_LOG_FN("Bad parameter.");
        return -1;
    }
    memset(szSubject, 0, static_cast<size_t>(cbSubject));
    memset(szContent, 0, static_cast<size_t>(cbContent));
    std::string text, why;
    NotifyIRead read = NotifyIFileRead(szWork, &text, &why);
    if (read != NotifyIRead::Ok) {
        if (read == NotifyIRead::Short) {
            QORVMailSMTPErrorCallBack("Yee....Read mail failed. Size was not match.");
        }
        NOTIFY_LOG_FN("%s", why.c_str());
        return -1;
    }
    text.resize(strnlen(text.c_str(), text.size()));
    size_t subject = text.find("Subject:");
    size_t lineEnd = subject == std::string::npos ? subject : text.find('\n', subject);
    if (lineEnd == std::string::npos) {
        NOTIFY_LOG_FN("Bad email format.\n%s", text.c_str());
        return -1;
    }
    const size_t cchTag = strlen("Subject:");
    NotifyICopyOut(std::string_view(text).substr(subject + cchTag, lineEnd - subject - cchTag), szSubject, cbSubject);
    size_t body = text.find_first_not_of("\r\n ", lineEnd + 1);
    body = body == std::string::npos ? text.size() : body;
    // A "Category:" line before the subject goes with it.
    size_t category = text.rfind("Category:", subject);
    size_t cut = category == std::string::npos ? subject : category;
    NotifyICopyOut(text.substr(0, cut) + text.substr(body), szContent, cbContent);
    return 0;
}

} // namespace

int QORVMailReadByTagAndConvert(const char *szLang, const char *szTag, char *szSubject, int cbSubject, char *szContent,
                                int cbContent, PQLIBSZHASH *ppshMacros, const char *szTemplateDir)
{
    SzHashOwner own;
    PQLIBSZHASH *ppsh = NotifyIMacroHash(ppshMacros, &own);
    if (!ppsh) {
        NOTIFY_LOG_FN("Failed to alloc memory for hash.");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    NotifyIWorkFile work;
    int found = 0;
    if (!szTag || (!szLang && !szTemplateDir) || (!szLang && strcmp(szTemplateDir, QORV_NOTIFY_CUSTOM_DIR) != 0)) {
        NOTIFY_LOG_FN("bad parameter.");
    } else {
        found = CopySection(TemplatePath(szLang, szTemplateDir).c_str(), szTag, &work);
    }
    if (found != 1) {
        QORVMailSMTPErrorCallBack("Failed to found mail tag");
        NOTIFY_LOG_FN("Failed to read mail tag [%s].", szTag ? szTag : "");
        QLIB_ERR_SET(found == 0 ? ERR_NOT_FOUND : ERR_READ);
        return -1;
    }
    if (MailIConvertMacros(work.path.c_str(), ppsh) != 0) {
        QORVMailSMTPErrorCallBack("Failed to convert mail content.");
        NOTIFY_LOG_FN("Failed to convert mail.");
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (Split(work.path.c_str(), szSubject, cbSubject, szContent, cbContent) != 0) {
        NOTIFY_LOG_FN("Failed to get subject and content from temp file.");
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    return 0;
}

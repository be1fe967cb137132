// Fuzz target for the notification templates: the three readers over an
// arbitrary template file and tag. The plain reader is checked against a
// line-by-line model of the section rules; the mail and SMS readers must
// give terminated texts in their buffers (an SMS as one line without
// blanks), and no reader may leave a work file behind.
//
// Input: the tag up to the first NUL byte, then the file's bytes.
#include <glob.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "qorv_notify.h"

namespace
{

// The plain reader gets this file path directly. The file is rewritten with the input on every
// run.
const char *const kNotice = "/tmp/fuzz_notice";
// The mail and SMS readers are called with "enu", and this path is filled with the same bytes. Its
// parent directories are created once in the entry point.
const char *const kMails = "/usr/qorv/qorvman/webman/texts/enu/mails";

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "templates: %s\n", what);
        abort();
    }
}

void Write(const char *szPath, const std::string &text)
{
    // The "w" mode truncates, so no bytes from a longer earlier input remain. The "e" flag, a
    // glibc extension, opens the file close-on-exec.
    FILE *fp = fopen(szPath, "we");
    Check(fp != nullptr, "cannot write a template");
    Check(fwrite(text.data(), 1, text.size(), fp) == text.size(), "short write");
    fclose(fp);
}

// This returns at most cbMax bytes of the text without splitting a UTF-8 sequence, by stepping
// back while the first dropped byte is a continuation byte. For "a\xC3\xA9" and cbMax 2, byte 2 is
// a continuation byte, so the result is 1.
size_t Utf8Fit(std::string_view text, size_t cbMax)
{
    if (text.size() <= cbMax) {
        return text.size();
    }
    size_t cb = cbMax;
    while (cb > 0 && (static_cast<unsigned char>(text[cb]) & 0xC0) == 0x80) {
        --cb;
    }
    return cb;
}

// The plain reader as its rules say it, line by line.
bool Model(const std::string &file, const std::string &tag, std::string *pSubject, std::string *pBody)
{
    std::vector<std::string> lines;
    // Each line keeps its '\n', so a header "[ab]\n" is 5 bytes long, and body lines carry their
    // line ends into pBody.
    for (size_t pos = 0; pos < file.size();) {
        size_t end = file.find('\n', pos);
        end = end == std::string::npos ? file.size() : end + 1;
        lines.push_back(file.substr(pos, end - pos));
        pos = end;
    }
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        // A header is any line over two bytes that starts with '['. Its tag runs up to the last
        // ']', so "[a]b]\n" has the tag "a]b".
        if (l.size() > 2 && l[0] == '[') {
            size_t close = l.rfind(']');
            if (close != std::string::npos && l.substr(1, close - 1) == tag) {
                break;
            }
        }
    }
    if (i == lines.size()) {
        return false;
    }
    bool blSubject = false;
    // The next header-like line ends the section, whatever its tag. A section with no "Subject: "
    // line still counts as found, with an empty subject and body.
    for (++i; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        if (l.size() > 2 && l[0] == '[') {
            break;
        }
        if (blSubject) {
            *pBody += l;
            continue;
        }
        // The first line containing "Subject: " anywhere gives the subject. The lines before it
        // are skipped, and every line after it goes to the body whole.
        size_t at = l.find("Subject: ");
        if (at != std::string::npos) {
            blSubject = true;
            std::string s = l.substr(at + 9);
            // The length 5 keeps the NUL in the set; the plain literal would end at it.
            size_t last = s.find_last_not_of(std::string("\t \0\r\n", 5));
            *pSubject = last == std::string::npos ? "" : s.substr(0, last + 1);
        }
    }
    return true;
}

bool WorkFilesLeft()
{
    glob_t g;
    // GLOB_BRACE matches both tempmail.* and tempSMS.*. When nothing matches, glob returns
    // nonzero, which counts as nothing left.
    bool blLeft = glob("/tmp/temp{mail,SMS}.*", GLOB_BRACE, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    return blLeft;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t nul = input.find('\0');
    std::string tag = input.substr(0, nul);
    std::string file = nul == std::string::npos ? "" : input.substr(nul + 1);
    static bool blSetup = false;
    if (!blSetup) {
        blSetup = true;
        for (const char *szDir : {"/usr/qorv", "/usr/qorv/qorvman", "/usr/qorv/qorvman/webman",
                                  "/usr/qorv/qorvman/webman/texts", "/usr/qorv/qorvman/webman/texts/enu"}) {
            // mkdir makes one level at a time, so the chain is created parent first. An existing
            // directory's error is ignored.
            mkdir(szDir, 0755);
        }
        setenv("USERNAME", "fuzz", 1);
    }

    Write(kNotice, file);
    char szSubject[64], szBody[256];
    int ret =
        QORVSysNotifyGetNotificationContent(kNotice, tag.c_str(), szSubject, sizeof(szSubject), szBody, sizeof(szBody));
    std::string subject, body;
    bool blFound = Model(file, tag, &subject, &body);
    Check((ret == 0) == blFound, "the section found differs from the model");
    if (ret == 0) {
        subject.resize(Utf8Fit(subject, sizeof(szSubject) - 1));
        // The model applies the 4095-byte limit and then the buffer's 255. Both cuts keep whole
        // UTF-8 sequences.
        body.resize(Utf8Fit(body, 4095));
        body.resize(Utf8Fit(body, sizeof(szBody) - 1));
        Check(strcmp(szSubject, subject.c_str()) == 0, "the subject differs from the model");
        Check(strcmp(szBody, body.c_str()) == 0, "the body differs from the model");
    }

    // The same file as a language template, for the mail and SMS readers.
    Write(kMails, file);
    char szMailSubject[128], szMailBody[512];
    // Prefilling with 'x' means a reader that never writes a terminator leaves no NUL for memchr
    // to find.
    memset(szMailSubject, 'x', sizeof(szMailSubject));
    memset(szMailBody, 'x', sizeof(szMailBody));
    if (QORVMailReadByTagAndConvert("enu", tag.c_str(), szMailSubject, sizeof(szMailSubject), szMailBody,
                                    sizeof(szMailBody), nullptr) == 0) {
        Check(memchr(szMailSubject, '\0', sizeof(szMailSubject)) != nullptr, "subject not terminated");
        Check(memchr(szMailBody, '\0', sizeof(szMailBody)) != nullptr, "body not terminated");
        Check(strchr(szMailSubject, '\n') == nullptr, "a line end in the subject");
        Check(blFound, "a mail from a section the plain reader does not find");
    }
    char szSms[256];
    memset(szSms, 'x', sizeof(szSms));
    if (QORVSmsReadByTagAndConvert("enu", tag.c_str(), "+", szSms, sizeof(szSms), nullptr) == 0) {
        Check(memchr(szSms, '\0', sizeof(szSms)) != nullptr, "SMS not terminated");
        Check(strpbrk(szSms, " \r\n") == nullptr, "a blank or a line end in the SMS");
        Check(blFound, "an SMS from a section the plain reader does not find");
    }
    // This runs after both readers, so a work file left by either one fails the run.
    Check(!WorkFilesLeft(), "a work file was left behind");
    return 0;
}

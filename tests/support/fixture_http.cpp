// Web peers of the notification tests: Debian's tools at the appliance's
// paths and recording HTTP servers. A server is a forked child, so a tool
// the system runs from a detached child reaches it like any peer; what it
// received lies in files under "/run/fixture_http/<port>/".
#include "fixture_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "fixture.h"

namespace fixture
{

namespace
{

// Refuses to run outside the sandbox by throwing instead of touching real paths.
void MustBeSandboxed()
{
    if (!InSandbox()) {
        throw std::runtime_error("the HTTP fixture works only inside the sandbox");
    }
}

// The answer for a page: its own file, else the default one.
std::string AnswerFor(const std::string &dir, const std::string &page)
{
    // Each answer file is named "answer.<page>", and "answer." is the default the constructor
    // writes. An empty or unknown page falls back to that default.
    std::string path = dir + "/answer." + page;
    if (page.empty() || !Exists(path)) {
        path = dir + "/answer.";
    }
    std::string text = ReadFile(path);
    size_t nl = text.find('\n');
    std::string status = text.substr(0, nl);
    // The first line is the status and the rest is the body. A file with no newline is a status
    // with an empty body; for example, "404\nmissing" answers 404 with Content-Length 7.
    std::string body = nl == std::string::npos ? "" : text.substr(nl + 1);
    return "HTTP/1.1 " + status +
           " Scripted\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Drops the query and everything up to the last '/'. For example, "/api/send?x=1" gives "send",
// while "/" gives "", which selects the default answer.
std::string PageOf(const std::string &target)
{
    std::string path = target.substr(0, target.find('?'));
    return path.substr(path.rfind('/') + 1);
}

// Keeps writing after partial writes and stops silently on an error or a zero-length write.
void WriteAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t cb = write(fd, text.data() + done, text.size() - done);
        if (cb <= 0) {
            return;
        }
        done += static_cast<size_t>(cb);
    }
}

// Reads one request: the head up to the empty line, then Content-Length
// bytes of body. False when the peer went away first.
bool ReadRequest(int fd, std::string *pRaw, std::string *pHead, std::string *pBody)
{
    char buf[4096];
    size_t headEnd = std::string::npos;
    size_t cbBody = 0;
    for (;;) {
        // The head is parsed only once, after the blank line first arrives; the head keeps its
        // final CRLF.
        if (headEnd == std::string::npos) {
            headEnd = pRaw->find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                *pHead = pRaw->substr(0, headEnd + 2);
                std::string lower = *pHead;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                // The search runs on a lowercased copy, so the header name matches in any case.
                // The offset 17 is the length of "\r\ncontent-length:", and strtoul skips the
                // spaces after the colon. Without the header the body length is 0.
                size_t at = lower.find("\r\ncontent-length:");
                if (at != std::string::npos) {
                    cbBody = strtoul(lower.c_str() + at + 17, nullptr, 10);
                }
            }
        }
        // Returns as soon as the head, the blank line and cbBody body bytes are buffered; any
        // bytes beyond that are ignored.
        if (headEnd != std::string::npos && pRaw->size() >= headEnd + 4 + cbBody) {
            *pBody = pRaw->substr(headEnd + 4, cbBody);
            return true;
        }
        ssize_t cb = read(fd, buf, sizeof(buf));
        // The peer closed the connection, or the read failed, before the request was complete.
        if (cb <= 0) {
            return false;
        }
        pRaw->append(buf, static_cast<size_t>(cb));
    }
}

[[noreturn]] void Serve(int fdListen, const std::string &dir)
{
    // n counts the loop passes and is printed with six zero-padded digits, so the lexical sort in
    // Requests follows arrival order even when a failed accept skips a number.
    for (int n = 0;; ++n) {
        int fd = accept(fdListen, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        std::string raw, head, body;
        if (ReadRequest(fd, &raw, &head, &body)) {
            // Written whole under another name, then renamed: a reader
            // never sees half a request.
            char name[32];
            snprintf(name, sizeof(name), "/req.%06d", n);
            std::string path = dir + name;
            FILE *fp = fopen((path + ".tmp").c_str(), "w");
            if (fp) {
                fwrite(head.data(), 1, head.size(), fp);
                // The file holds the head, a blank line and the body, the layout Parse reads back.
                fwrite("\r\n", 1, 2, fp);
                fwrite(body.data(), 1, body.size(), fp);
                fclose(fp);
                rename((path + ".tmp").c_str(), path.c_str());
            }
            std::string target = head.substr(0, head.find("\r\n"));
            size_t sp = target.find(' ');
            // The target lies between the first and the last space of the request line. For
            // example, "GET /a?b HTTP/1.1" gives "/a?b".
            target = sp == std::string::npos ? "" : target.substr(sp + 1, target.rfind(' ') - sp - 1);
            WriteAll(fd, AnswerFor(dir, PageOf(target)));
        }
        // Shutting down the write side marks the end of the response before close. A connection
        // whose request never completed gets no answer.
        shutdown(fd, SHUT_WR);
        close(fd);
    }
}

HttpRequest Parse(const std::string &text)
{
    HttpRequest req;
    // Parse splits the saved text at its first blank line into the head and the body.
    size_t headEnd = text.find("\r\n\r\n");
    std::string head = text.substr(0, headEnd + 2);
    req.body = headEnd == std::string::npos ? "" : text.substr(headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);
    // headers holds every line after the request line, each ending with CRLF.
    req.headers = head.substr(lineEnd + 2);
    size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    req.method = line.substr(0, sp1);
    req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    return req;
}

std::vector<std::pair<std::string, std::string>> UrlEncodedFields(const std::string &text)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t pos = 0;
    // Splits on '&' and then on the first '='. A field with no '=' gets an empty value, and empty
    // text gives no fields. For example, "a=1&b" gives ("a","1") and ("b","").
    while (pos <= text.size() && !text.empty()) {
        size_t end = text.find('&', pos);
        std::string pair = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        size_t eq = pair.find('=');
        fields.emplace_back(UrlDecode(pair.substr(0, eq), true),
                            eq == std::string::npos ? "" : UrlDecode(pair.substr(eq + 1), true));
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return fields;
}

} // namespace

void DebianTool(const std::string &name)
{
    MustBeSandboxed();
    MakeDirs("/usr/qorv/bin");
    std::string path = "/usr/qorv/bin/" + name;
    // Removes whatever is at the path first, because symlink fails when the name exists.
    unlink(path.c_str());
    if (symlink(("/usr/bin/" + name).c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot put Debian's " + name + " at " + path);
    }
}

std::string HttpRequest::Path() const
{
    return target.substr(0, target.find('?'));
}

std::vector<std::pair<std::string, std::string>> HttpRequest::QueryFields() const
{
    size_t q = target.find('?');
    // A target with no '?' has no query fields.
    return q == std::string::npos ? decltype(UrlEncodedFields("")){} : UrlEncodedFields(target.substr(q + 1));
}

std::vector<std::pair<std::string, std::string>> HttpRequest::FormFields() const
{
    return UrlEncodedFields(body);
}

std::string UrlDecode(const std::string &text, bool plusIsBlank)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it, so "%2F" becomes "/" while "%4" at
        // the end stays as written.
        if (text[i] == '%' && i + 2 < text.size() + 0 && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else if (text[i] == '+' && plusIsBlank) {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

HttpServer::HttpServer(int status, const std::string &body)
{
    MustBeSandboxed();
    // The address leaves the port at zero, so bind picks a free one and getsockname reads it back.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t cb = sizeof(addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &cb) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    dir_ = "/run/fixture_http/" + std::to_string(port_);
    // Clears any records left by an earlier server on the same port.
    RemoveTree(dir_);
    MakeDirs(dir_);
    // The default answer is written before the fork, so the server never looks for a default that
    // is missing.
    Answer("", status, body);
    // Flushes the stdio buffers before fork, so the child starts with none of the parent's pending
    // output.
    fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot fork the HTTP server");
    }
    if (pid_ == 0) {
        Serve(fd, dir_);
    }
    // The parent closes its copy of the listening socket; the child keeps serving on its own copy.
    close(fd);
}

HttpServer::~HttpServer()
{
    if (pid_ > 0) {
        // Kills and reaps the server child; the request files stay on disk.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string HttpServer::Url() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void HttpServer::Answer(const std::string &page, int status, const std::string &body)
{
    std::string path = dir_ + "/answer." + page;
    // Writes under a ".tmp" name and then renames, so the server reads either the old answer or
    // the whole new one. Calling Answer while the server runs changes the replies to later
    // requests.
    WriteFile(path + ".tmp", std::to_string(status) + "\n" + body);
    rename((path + ".tmp").c_str(), path.c_str());
}

// Checks every 20 ms until `atLeast` requests are recorded or `waitMs` passes, then returns all
// the requests found, which may be fewer than `atLeast`.
std::vector<HttpRequest> HttpServer::Requests(size_t atLeast, int waitMs) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir_)) {
            std::string name = entry.path().filename();
            // Names that contain ".tmp" are requests still being written and are skipped.
            if (name.rfind("req.", 0) == 0 && name.find(".tmp") == std::string::npos) {
                names.push_back(name);
            }
        }
        if (names.size() >= atLeast || std::chrono::steady_clock::now() >= deadline) {
            // Because the numbers are zero-padded, sorting by name puts the requests in arrival
            // order.
            std::sort(names.begin(), names.end());
            std::vector<HttpRequest> requests;
            for (const std::string &name : names) {
                requests.push_back(Parse(ReadFile(dir_ + "/" + name)));
            }
            return requests;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace fixture

// Web peers of the notification tests (tests/support/fixture_http.cpp):
// Debian's transfer and digest tools at their appliance paths, and plain
// HTTP servers on 127.0.0.1 that record every request as received and
// answer each page with a scripted status and body.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace fixture
{

// Debian's tool of that name ("wget", "curl", "openssl") at
// "/usr/qorv/bin/<name>".
void DebianTool(const std::string &name);

// One request as the server received it.
struct HttpRequest {
    std::string method;
    std::string target;  // as sent: "/sms/send?user=a%26b&..."
    std::string headers; // the header lines, "\r\n" after each
    std::string body;
    // The path of the target without its query: "/sms/send".
    std::string Path() const;
    // The query's fields (after '?') or the form body's, decoded ("+" is a
    // blank), in order.
    std::vector<std::pair<std::string, std::string>> QueryFields() const;
    std::vector<std::pair<std::string, std::string>> FormFields() const;
};

// Percent-decoding; with `plusIsBlank` a '+' is a blank, as in a form.
std::string UrlDecode(const std::string &text, bool plusIsBlank);

// A child of the test serving plain HTTP on 127.0.0.1 at a free port, one
// request per connection; ended with the object.
class HttpServer
{
  public:
    // Every page answers `status` with `body` until told otherwise.
    explicit HttpServer(int status = 200, const std::string &body = "");
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>/"
    std::string Url() const;
    // The answer of a page (the last part of the request's path), or of
    // every page without an answer of its own ("").
    void Answer(const std::string &page, int status, const std::string &body);
    // The requests received so far, oldest first; waits up to `waitMs` for
    // at least `atLeast` of them.
    std::vector<HttpRequest> Requests(size_t atLeast = 0, int waitMs = 0) const;

  private:
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace fixture

// Fuzz target for the readers of the push service's answers, each checked
// against a plain model on arbitrary text:
// - the pause of a reply: the text after its first ':' up to the next '}',
//   cut to three characters, or nothing when either is missing;
// - the reply line: the first line of a body that is more than a line end,
//   with its line end, cut to the buffer (given exactly its size);
// - the status line: "200" as its second word gives success, another word
//   failure, fewer than two words a parse error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../lib/system/push/qorv_push_int.h"
#include "qorv_push.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "push_reply: %s\n", what);
        abort();
    }
}

std::string ModelInterval(const std::string &reply)
{
    std::string text = reply.substr(0, 4095);
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return "<none>";
    }
    size_t brace = text.find('}', colon + 1);
    if (brace == std::string::npos) {
        return "<none>";
    }
    return text.substr(colon + 1, std::min<size_t>(brace - colon - 1, 3));
}

std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte sizes the reply buffer; the rest is the text, up to
    // its first NUL as the tools' text would be read.
    size_t cbReply = 1 + data[0] % 64;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text = text.substr(0, text.find('\0'));

    char szInterval[4] = {'x', 'y', 'z', '\0'};
    GetSendingInterval(text.c_str(), szInterval);
    std::string model = ModelInterval(text);
    Check(model == "<none>" ? std::string(szInterval) == "xyz" : std::string(szInterval) == model,
          "the pause of a reply");

    std::vector<char> reply(cbReply, '\x7f');
    int ret = PushIReplyLine(text.c_str(), reply.data(), static_cast<int>(cbReply));
    size_t first = text.find_first_not_of('\n');
    if (first == std::string::npos) {
        Check(ret == -1 && reply[0] == '\0', "a body of line ends has no reply");
    } else {
        size_t end = text.find('\n', first);
        std::string line = text.substr(first, end == std::string::npos ? std::string::npos : end - first + 1);
        line = line.substr(0, cbReply - 1);
        Check(ret == 0 && std::string(reply.data()) == line, "the reply line");
    }

    std::string status = text.substr(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
    std::vector<std::string> words = Words(status);
    int verdict = PushIStatusJudge(status.c_str());
    Check(verdict == (words.size() < 2 ? -2 : (words[1] == "200" ? 0 : -1)), "the status line");
    return 0;
}

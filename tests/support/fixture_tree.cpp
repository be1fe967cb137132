// Whole configuration trees: the text form of a hand-written tree, laying
// it out in the sandbox, snapshots of the configuration folders and their
// comparison.
#include "fixture_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "fixture_internal.h"
#include "qlib_crypt.h"

namespace fixture
{

namespace
{

// Words are split on any run of whitespace; a blank line gives none.
std::vector<std::string> SplitWords(const std::string &line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

std::string Trim(const std::string &text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return "";
    }
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Turns "\t", "\\" and "\xHH" (either case) into bytes: "a\x41\tb" gives "aA", a tab, then "b".
// Any other escape, including a lone final backslash or a "\x" without two hex digits, throws with
// `where`.
std::string Unescape(const std::string &text, const std::string &where)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == 't') {
            out += '\t';
            ++i;
        } else if (next == '\\') {
            out += '\\';
            ++i;
        } else if (next == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else {
            throw std::runtime_error(where + ": unknown escape in an \"esc\" block");
        }
    }
    return out;
}

// The key of a key=value line: the text before its first "=", trimmed.
std::string LineKey(const std::string &line)
{
    size_t eq = line.find('=');
    return Trim(eq == std::string::npos ? line : line.substr(0, eq));
}

// Applies the key edits in order, each in one pass over the text as earlier edits left it. The
// first line with the key becomes the new line and later lines with that key are dropped. With no
// new line, all of them go. A key not found is appended. Lines without "=" never match.
// "a=1\nb=2\na=3" with a→"a=9" gives "a=9\nb=2\n".
void EditKeys(std::string &data, const TreeEdit &edit)
{
    for (const auto &[key, line] : edit.keys) {
        std::string out;
        bool done = false;
        size_t pos = 0;
        while (pos < data.size()) {
            size_t end = data.find('\n', pos);
            std::string current = data.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            bool terminated = end != std::string::npos;
            pos = terminated ? end + 1 : data.size();
            if (current.find('=') != std::string::npos && LineKey(current) == key) {
                if (line && !done) {
                    out += *line + "\n";
                }
                done = true;
                continue;
            }
            // An unterminated last line stays unterminated, unless an appended line follows it.
            out += current + (terminated ? "\n" : "");
        }
        if (line && !done) {
            // The appended line must start on a line of its own, so a missing final line feed is
            // added first.
            if (!out.empty() && out.back() != '\n') {
                out += '\n';
            }
            out += *line + "\n";
        }
        data = out;
    }
}

void RequireAbsolute(const std::string &path, const std::string &where)
{
    // Rejects empty paths, relative paths and paths containing "/../".
    if (path.empty() || path[0] != '/' || path.find("/../") != std::string::npos) {
        throw std::runtime_error(where + ": \"" + path + "\" is not an absolute path");
    }
}

// Reads the attributes after a directive's path: "noeol" and "esc" (files only), an owner
// "uid:gid" in decimal, or a mode made only of octal digits. For example "0600 0:0 noeol".
// Anything else throws. A non-numeric owner such as "root:root" makes stoul throw.
void ParseAttributes(const std::vector<std::string> &words, size_t first, TreeNode &node, bool &noEol, bool &esc,
                     const std::string &where)
{
    for (size_t i = first; i < words.size(); ++i) {
        const std::string &w = words[i];
        if (w == "noeol" && node.type == 'f') {
            noEol = true;
        } else if (w == "esc" && node.type == 'f') {
            esc = true;
        } else if (w.find(':') != std::string::npos) {
            size_t colon = w.find(':');
            node.uid = static_cast<uid_t>(std::stoul(w.substr(0, colon)));
            node.gid = static_cast<gid_t>(std::stoul(w.substr(colon + 1)));
        } else if (!w.empty() && w.find_first_not_of("01234567") == std::string::npos) {
            node.mode = static_cast<mode_t>(std::stoul(w, nullptr, 8));
        } else {
            throw std::runtime_error(where + ": unknown attribute \"" + w + "\"");
        }
    }
}

// Removes a path and whatever is below it; nothing there is fine.
void RemovePath(const std::string &path)
{
    struct stat st;
    // lstat means a link is removed itself and is never followed.
    if (lstat(path.c_str(), &st) != 0) {
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        RemoveTree(path);
    } else if (unlink(path.c_str()) != 0) {
        throw std::runtime_error("cannot remove " + path + ": " + strerror(errno));
    }
}

// "/etc" gives "/" and "/etc/x" gives "/etc"; a path without a slash also gives "/".
std::string Parent(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Makes one node with its owner and mode. An existing folder is kept for a folder node, so what is
// below it stays. Anything else already at the path is removed first, so symlink and the write
// start from nothing.
void PutNode(const std::string &path, const TreeNode &node)
{
    struct stat st;
    bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && !(node.type == 'd' && S_ISDIR(st.st_mode))) {
        RemovePath(path);
    }
    std::string parent = Parent(path);
    if (parent != "/") {
        MakeDirs(parent);
    }
    if (node.type == 'd') {
        MakeDirs(path, node.mode & 0777);
    } else if (node.type == 'l') {
        if (symlink(node.data.c_str(), path.c_str()) != 0) {
            throw std::runtime_error("cannot link " + path + ": " + strerror(errno));
        }
    } else {
        WriteFile(path, node.data, node.mode & 07777);
    }
    // lchown sets the owner of a link itself rather than of its target.
    if (lchown(path.c_str(), node.uid, node.gid) != 0) {
        throw std::runtime_error("cannot give " + path + " its owner: " + strerror(errno));
    }
    // After the owner: chown clears the set-id bits.
    if (node.type != 'l' && chmod(path.c_str(), node.mode & 07777) != 0) {
        throw std::runtime_error("cannot give " + path + " its mode: " + strerror(errno));
    }
}

// A file's bytes through one descriptor: snapshots read every file of the
// configuration folders, the host's "/etc" included, several times a case.
std::string ReadBytes(const std::string &path, size_t cbHint)
{
    // O_NOFOLLOW makes a link at the path fail rather than be read through. O_NONBLOCK keeps the
    // open from waiting.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        throw std::runtime_error("cannot read " + path + ": " + strerror(errno));
    }
    // One byte more than the expected size lets a file of that size be read without growing the
    // buffer and still see end of file. A file that grew meanwhile doubles the buffer as needed.
    std::string data(cbHint + 1, '\0');
    size_t done = 0;
    for (;;) {
        if (done == data.size()) {
            data.resize(data.size() * 2);
        }
        ssize_t cb = read(fd, &data[done], data.size() - done);
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb < 0) {
            int err = errno;
            close(fd);
            throw std::runtime_error("cannot read " + path + ": " + strerror(err));
        }
        if (cb == 0) {
            break;
        }
        done += static_cast<size_t>(cb);
    }
    close(fd);
    data.resize(done);
    return data;
}

// Gives nothing when the path is missing. The mode keeps permissions and the set-id and sticky
// bits. A link records its target, up to 4096 bytes. Anything that is not a file, folder or link
// becomes 'o' with no data.
std::optional<TreeNode> NodeAt(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    TreeNode node;
    node.mode = st.st_mode & 07777;
    node.uid = st.st_uid;
    node.gid = st.st_gid;
    if (S_ISREG(st.st_mode)) {
        node.type = 'f';
        node.data = ReadBytes(path, static_cast<size_t>(st.st_size));
    } else if (S_ISDIR(st.st_mode)) {
        node.type = 'd';
    } else if (S_ISLNK(st.st_mode)) {
        node.type = 'l';
        char target[4096];
        ssize_t cb = readlink(path.c_str(), target, sizeof(target));
        node.data.assign(target, cb > 0 ? static_cast<size_t>(cb) : 0);
    } else {
        node.type = 'o';
    }
    return node;
}

// Depth first. The names are collected and the listing closed before descending, so only one
// folder handle is open at a time. The tree is keyed by path, so listing order does not matter.
void Walk(const std::string &path, Tree &tree)
{
    std::optional<TreeNode> node = NodeAt(path);
    if (!node) {
        return;
    }
    // Moved, not copied: a snapshot holds every byte of the folders it
    // walks, and each copy is fresh memory for the sanitizer to map.
    bool fFolder = node->type == 'd';
    tree[path] = std::move(*node);
    if (!fFolder) {
        return;
    }
    DIR *dir = opendir(path.c_str());
    if (!dir) {
        throw std::runtime_error("cannot list " + path + ": " + strerror(errno));
    }
    std::vector<std::string> names;
    while (struct dirent *ent = readdir(dir)) {
        if (strcmp(ent->d_name, ".") != 0 && strcmp(ent->d_name, "..") != 0) {
            names.push_back(ent->d_name);
        }
    }
    closedir(dir);
    for (const std::string &name : names) {
        Walk(path + "/" + name, tree);
    }
}

// Tab becomes "\t" and backslash "\\". Other control and non-ASCII bytes become "\xHH" in upper
// case, so byte 0x1B shows as "\x1B". Other bytes stay as they are.
std::string Printable(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A line for a message: without its line feed, control bytes escaped.
std::string Shown(const std::string &line)
{
    return Printable(!line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line);
}

std::string Describe(const TreeNode &node)
{
    switch (node.type) {
    case 'f':
        return "a file";
    case 'd':
        return "a folder";
    case 'l':
        return "a link to " + node.data;
    default:
        return "a special file";
    }
}

// Four octal digits: 0644 gives "0644" and 04755 gives "4755".
std::string Octal(mode_t mode)
{
    char text[16];
    snprintf(text, sizeof(text), "%04o", static_cast<unsigned>(mode));
    return text;
}

// Returns the first difference only, checked in this order: type or link target, file bytes, mode
// (not for links), owner. It returns "" when the nodes match. Folder contents are compared path by
// path by the caller.
std::string NodeDifference(const TreeNode &actual, const TreeNode &expected)
{
    if (actual.type != expected.type || (actual.type == 'l' && actual.data != expected.data)) {
        return Describe(actual) + " where " + Describe(expected) + " was expected";
    }
    if (actual.type == 'f' && actual.data != expected.data) {
        return TextDifference(actual.data, expected.data);
    }
    if (actual.type != 'l' && actual.mode != expected.mode) {
        return "mode " + Octal(actual.mode) + " where " + Octal(expected.mode) + " was expected";
    }
    if (actual.uid != expected.uid || actual.gid != expected.gid) {
        return "owner " + std::to_string(actual.uid) + ":" + std::to_string(actual.gid) + " where " +
               std::to_string(expected.uid) + ":" + std::to_string(expected.gid) + " was expected";
    }
    return "";
}

} // namespace

// Lines starting "@@" are directives: "file" and "dir" with attributes, "copy" with a source file,
// "link" with a target, "absent", and "keys". Each directive gives one edit, kept in order. The
// lines up to the next directive form its block. Lines before the first directive are ignored.
// "@@" alone or "@@ #…" is skipped without ending the block.
TreeSpec ParseTree(const std::string &text, const std::string &origin)
{
    TreeSpec spec;
    std::vector<std::string> lines;
    {
        size_t pos = 0;
        // A final line feed adds no empty last line: "a\nb\n" and "a\nb" both give two lines.
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            lines.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            pos = end == std::string::npos ? text.size() : end + 1;
        }
    }
    // The block being read: its edit, its lines and how to turn them into bytes.
    TreeEdit *pBlock = nullptr;
    std::vector<std::string> blockLines;
    bool noEol = false;
    bool esc = false;
    bool copied = false; // the block's bytes came from another file
    std::string blockWhere;
    // Turns the collected lines into the edit they belong to. It runs before each new edit is
    // pushed, so pBlock is never used after the vector could have moved.
    auto finish = [&]() {
        if (!pBlock) {
            return;
        }
        if (pBlock->kind == TreeEdit::Put && pBlock->node.type == 'f' && !copied) {
            std::string data;
            for (const std::string &line : blockLines) {
                // Each line ends with a line feed, so lines "a" and "b" give "a\nb\n", or "a\nb"
                // with noeol. A block with no lines gives an empty file.
                data += (esc ? Unescape(line, blockWhere) : line) + "\n";
            }
            if (noEol && !data.empty()) {
                data.pop_back();
            }
            pBlock->node.data = data;
        } else if (pBlock->kind == TreeEdit::Keys) {
            for (const std::string &line : blockLines) {
                if (Trim(line).empty()) {
                    continue;
                }
                // A line starting with "-" removes its key. Any other line with "=" is written
                // back whole and untrimmed.
                if (line[0] == '-') {
                    pBlock->keys.emplace_back(Trim(line.substr(1)), std::nullopt);
                } else if (line.find('=') == std::string::npos) {
                    throw std::runtime_error(blockWhere + ": a key line without \"=\": " + line);
                } else {
                    pBlock->keys.emplace_back(LineKey(line), line);
                }
            }
        } else {
            // Folders, links, copies and removals take no text, so any non-blank line under them
            // throws.
            for (const std::string &line : blockLines) {
                if (!Trim(line).empty()) {
                    throw std::runtime_error(blockWhere + ": text under a directive that takes none: " + line);
                }
            }
        }
        pBlock = nullptr;
        blockLines.clear();
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string &line = lines[n];
        std::string where = origin + ":" + std::to_string(n + 1);
        if (line.compare(0, 2, "@@") != 0) {
            if (pBlock) {
                blockLines.push_back(line);
            }
            continue;
        }
        std::vector<std::string> words = SplitWords(line.substr(2));
        // Comment directives are not added to blockLines, so a "@@ #" line inside a file block is
        // dropped from the file's bytes.
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        finish();
        const std::string &what = words[0];
        if (words.size() < 2) {
            throw std::runtime_error(where + ": \"" + what + "\" needs a path");
        }
        TreeEdit edit;
        edit.path = words[1];
        RequireAbsolute(edit.path, where);
        noEol = false;
        esc = false;
        copied = false;
        if (what == "file" || what == "dir") {
            edit.kind = TreeEdit::Put;
            edit.node.type = what == "file" ? 'f' : 'd';
            edit.node.mode = what == "file" ? 0644 : 0755;
            ParseAttributes(words, 2, edit.node, noEol, esc, where);
        } else if (what == "copy") {
            if (words.size() < 3) {
                throw std::runtime_error(where + ": \"copy\" needs a path and a file to copy");
            }
            edit.kind = TreeEdit::Put;
            edit.node.type = 'f';
            edit.node.mode = 0644;
            struct stat st;
            // stat follows links, so a link to a regular file is accepted. The bytes are read
            // here, so later changes to the source do not affect the spec.
            if (stat(words[2].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                throw std::runtime_error(where + ": no file to copy at \"" + words[2] + "\"");
            }
            edit.node.data = ReadFile(words[2]);
            ParseAttributes(words, 3, edit.node, noEol, esc, where);
            if (noEol || esc) {
                throw std::runtime_error(where + ": \"copy\" takes its bytes as they are");
            }
            copied = true;
        } else if (what == "link") {
            if (words.size() != 3) {
                throw std::runtime_error(where + ": \"link\" needs a path and a target");
            }
            edit.kind = TreeEdit::Put;
            edit.node.type = 'l';
            // A link's mode is never applied: PutNode skips chmod for links.
            edit.node.mode = 0777;
            edit.node.data = words[2];
        } else if (what == "absent" || what == "keys") {
            if (words.size() != 2) {
                throw std::runtime_error(where + ": \"" + what + "\" takes only a path");
            }
            edit.kind = what == "absent" ? TreeEdit::Remove : TreeEdit::Keys;
        } else {
            throw std::runtime_error(where + ": unknown directive \"" + what + "\"");
        }
        spec.push_back(edit);
        pBlock = &spec.back();
        blockWhere = where;
    }
    finish();
    return spec;
}

TreeSpec ReadTree(const std::string &file)
{
    // A relative name is looked up under the source tree's "tests" folder. Messages name the file
    // as it was given.
    std::string path = file[0] == '/' ? file : SourceDir() + "/tests/" + file;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw std::runtime_error("no tree file " + path);
    }
    return ParseTree(ReadFile(path), file);
}

// Edits are applied in order, so a later edit of the same path wins.
void LayOutTree(const TreeSpec &spec)
{
    RequireSandbox();
    for (const TreeEdit &edit : spec) {
        switch (edit.kind) {
        case TreeEdit::Put:
            PutNode(edit.path, edit.node);
            break;
        case TreeEdit::Remove:
            RemovePath(edit.path);
            break;
        case TreeEdit::Keys: {
            // A key edit rereads the file, edits its text and rewrites it with the mode and owner
            // it had. A link or folder at the path throws.
            TreeNode node = NodeAt(edit.path).value_or(TreeNode{});
            if (node.type != 'f') {
                throw std::runtime_error("key edits need a file at " + edit.path);
            }
            EditKeys(node.data, edit);
            PutNode(edit.path, node);
            break;
        }
        }
    }
}

void LayOutTree(const std::string &file)
{
    LayOutTree(ReadTree(file));
}

// Predicts in memory what LayOutTree would leave when applied to a snapshot.
Tree ApplyTree(Tree tree, const TreeSpec &spec)
{
    for (const TreeEdit &edit : spec) {
        switch (edit.kind) {
        case TreeEdit::Put:
            // A folder placed over a folder keeps what is below it; any other placement drops it,
            // as PutNode's removal does.
            if (edit.node.type != 'd' || !tree.count(edit.path) || tree[edit.path].type != 'd') {
                // Whatever stood there goes, with what was below it.
                for (auto it = tree.lower_bound(edit.path + "/");
                     it != tree.end() && it->first.compare(0, edit.path.size() + 1, edit.path + "/") == 0;) {
                    it = tree.erase(it);
                }
            }
            tree[edit.path] = edit.node;
            break;
        case TreeEdit::Remove:
            tree.erase(edit.path);
            for (auto it = tree.lower_bound(edit.path + "/");
                 it != tree.end() && it->first.compare(0, edit.path.size() + 1, edit.path + "/") == 0;) {
                it = tree.erase(it);
            }
            break;
        case TreeEdit::Keys: {
            auto it = tree.find(edit.path);
            TreeNode &node = it == tree.end() ? tree[edit.path] : it->second;
            if (node.type != 'f') {
                throw std::runtime_error("key edits need a file at " + edit.path);
            }
            EditKeys(node.data, edit);
            break;
        }
        }
    }
    return tree;
}

const std::vector<std::string> &ConfigFolders()
{
    // "/" stands for only the non-folder entries directly under the root; the others are walked
    // whole.
    static const std::vector<std::string> roots = {"/",         "/etc",           "/etc.defaults",
                                                   "/usr/qorv", "/usr/local/etc", "/var/spool"};
    return roots;
}

Tree SnapshotTree(const std::vector<std::string> &roots)
{
    Tree tree;
    for (const std::string &root : roots) {
        if (root != "/") {
            Walk(root, tree);
            continue;
        }
        DIR *dir = opendir("/");
        if (!dir) {
            throw std::runtime_error(std::string("cannot list /: ") + strerror(errno));
        }
        // "." and ".." give folders here and are left out along with every other folder.
        while (struct dirent *ent = readdir(dir)) {
            std::string path = std::string("/") + ent->d_name;
            std::optional<TreeNode> node = NodeAt(path);
            if (node && node->type != 'd') {
                tree[path] = std::move(*node);
            }
        }
        closedir(dir);
    }
    return tree;
}

// Walks both path-sorted trees together and reports the first difference in path order, or "" when
// the trees match. A path only in actual gives "<path>: a file where nothing was expected".
std::string TreeDifference(const Tree &actual, const Tree &expected)
{
    auto a = actual.begin();
    auto e = expected.begin();
    while (a != actual.end() || e != expected.end()) {
        if (e == expected.end() || (a != actual.end() && a->first < e->first)) {
            return a->first + ": " + Describe(a->second) + " where nothing was expected";
        }
        if (a == actual.end() || e->first < a->first) {
            return e->first + ": missing where " + Describe(e->second) + " was expected";
        }
        std::string difference = NodeDifference(a->second, e->second);
        if (!difference.empty()) {
            return a->first + ": " + difference;
        }
        ++a;
        ++e;
    }
    return "";
}

std::string TextDifference(const std::string &actual, const std::string &expected)
{
    // The pieces keep their line feeds, so a missing final line feed shows up as a difference of
    // its own.
    auto lines = [](const std::string &text) {
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos + 1));
            pos = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    };
    std::vector<std::string> a = lines(actual);
    std::vector<std::string> e = lines(expected);
    for (size_t n = 0; n < a.size() || n < e.size(); ++n) {
        std::string number = "line " + std::to_string(n + 1);
        if (n >= a.size()) {
            return "ends before " + number + " \"" + Shown(e[n]) + "\"";
        }
        if (n >= e.size()) {
            return number + " \"" + Shown(a[n]) + "\" where the text was expected to end";
        }
        if (a[n] == e[n]) {
            continue;
        }
        if (Shown(a[n]) == Shown(e[n])) {
            return number + (a[n].back() == '\n' ? " ends with a line feed where none was expected"
                                                 : " lacks the line feed expected at its end");
        }
        return number + " reads \"" + Shown(a[n]) + "\" where \"" + Shown(e[n]) + "\" was expected";
    }
    return "";
}

void LayOutMigratedSystem()
{
    LayOutTree(kMigratedSystemTree);
}

// Brings the folders back to a snapshot. First it removes what the snapshot lacks, then it puts
// back each path that is missing or differs.
void RestoreTree(const Tree &tree)
{
    RequireSandbox();
    Tree current = SnapshotTree();
    std::string removed; // the last path removed: what is below it went with it
    for (const auto &[path, node] : current) {
        // A folder's entries sort directly after it, so paths under the last removed path are
        // skipped; its removal already took them.
        if (tree.count(path) || (!removed.empty() && path.compare(0, removed.size() + 1, removed + "/") == 0)) {
            continue;
        }
        RemovePath(path);
        removed = path;
    }
    for (const auto &[path, node] : tree) {
        auto it = current.find(path);
        // A differing folder keeps its contents; PutNode only gives it its owner and mode again.
        if (it == current.end() || !NodeDifference(it->second, node).empty()) {
            PutNode(path, node);
        }
    }
}

RunResult ConfigUpgrade(const std::string &event, unsigned build)
{
    // The updater is told the old build through a version file holding only the build number.
    WriteKeyValues("/tmp/VERSION.old", {{"buildnumber", std::to_string(build)}});
    return Run({UpdaterPath(), "-c", event, "-p", "/tmp/VERSION.old"});
}

} // namespace fixture

namespace fixture
{

// Runs one case. It restores the first snapshot, lays out the migrated system, setUp and the
// case's old tree, and predicts the expected tree. It runs the updater and compares the exit code,
// the whole tree and the new log lines. It then runs the updater again and checks that only the
// second-run edits follow.
void CheckMigrationCase(const MigrationCase &c)
{
    SCOPED_TRACE("case \"" + c.name + "\"");
    // The first case of a process finds the sandbox as it was made.
    static bool fFirst = true;
    // Taken once, on the first call, before any case has laid anything out.
    static const Tree pristine = SnapshotTree();
    if (!fFirst) {
        RestoreTree(pristine);
    }
    fFirst = false;
    LayOutMigratedSystem();
    // The tear-down runs however the case ends, so a mount it undoes never
    // stays for the next case.
    struct TearDown {
        const std::function<void()> &fn;
        ~TearDown()
        {
            if (fn) {
                fn();
            }
        }
    } tearDown{c.tearDown};
    if (c.setUp) {
        c.setUp();
    }
    LayOutTree(ParseTree(c.old, c.name + " (old)"));
    // The prediction starts from the snapshot after setUp and the old tree, so everything the case
    // laid out is expected to stay unless an edit says otherwise.
    Tree expected = ApplyTree(SnapshotTree(), ParseTree(c.expected, c.name + " (expected)"));
    // Only lines logged after this count are checked; min guards against a log that became
    // shorter.
    size_t nLogged = SyslogLines().size();

    RunResult run = ConfigUpgrade(c.event, c.build);
    if (run.exitCode != c.exitCode) {
        // The rows' own log lines say which of them failed.
        std::vector<std::string> all = SyslogLines();
        std::string said;
        for (size_t i = std::min(nLogged, all.size()); i < all.size(); i++) {
            said += all[i] + "\n";
        }
        ADD_FAILURE() << "updater -c " << c.event << " from build " << c.build << " ended with " << run.exitCode
                      << ", not " << c.exitCode << ": " << run.err << "\nits log:\n"
                      << said;
    }
    Tree after = SnapshotTree();
    // The hook gets both trees before they are compared.
    if (c.chosen) {
        c.chosen(after, expected);
    }
    EXPECT_EQ(TreeDifference(after, expected), "");
    std::vector<std::string> lines = SyslogLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(nLogged, lines.size())));
    auto logged = [&lines](const std::string &text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string &line) { return line.find(text) != std::string::npos; });
    };
    for (const std::string &text : c.logged) {
        EXPECT_TRUE(logged(text)) << "no log line holds \"" << text << "\"";
    }
    for (const std::string &text : c.notLogged) {
        EXPECT_FALSE(logged(text)) << "a log line holds \"" << text << "\"";
    }

    if (c.afterRun) {
        c.afterRun();
    }

    // The second run's exit code is not checked. With an empty second-run spec, the tree must stay
    // exactly as the first run left it.
    ConfigUpgrade(c.event, c.build);
    EXPECT_EQ(
        TreeDifference(SnapshotTree(), ApplyTree(std::move(after), ParseTree(c.secondRun, c.name + " (second run)"))),
        "")
        << "(the second run)";
}

void CheckMigrationCases(const std::vector<MigrationCase> &cases)
{
    for (const MigrationCase &c : cases) {
        CheckMigrationCase(c);
    }
}

// Every byte becomes a lower-case "\xhh", so "A\n" gives "\x41\x0a", which an "esc" block turns
// back into the same bytes.
std::string EscapedBytes(const std::string &bytes)
{
    std::string esc;
    for (unsigned char c : bytes) {
        char hex[8];
        snprintf(hex, sizeof(hex), "\\x%02x", c);
        esc += hex;
    }
    return esc;
}

std::string StoredPassword(const std::string &plain)
{
    // The buffer starts zeroed, so a failed encryption gives "" along with the recorded failure.
    char out[512] = {};
    EXPECT_NE(QLIBCryptSzEncrypt(plain.c_str(), out, sizeof(out)), nullptr);
    return out;
}

} // namespace fixture

// Whole configuration trees for the migration tests: a hand-written tree
// (files with their bytes, modes and owners, folders, links, removals and
// key edits) laid out in the sandbox, a snapshot of the configuration
// folders, the tree a test expects, and the first difference between two
// trees. A test lays out a migrated system, adds the old files of its case,
// runs the real updater and compares every configuration folder with what
// it expects, so a change nobody asked for fails as surely as a missing one.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

namespace fixture
{

// One path of a tree as lstat() sees it.
struct TreeNode {
    char type = 'f';    // 'f' regular file, 'd' folder, 'l' symbolic link, 'o' anything else
    mode_t mode = 0644; // permission bits, set-id and sticky bits included
    uid_t uid = 0;
    gid_t gid = 0;
    std::string data; // a file's bytes or a link's target
};
// Absolute path to node, in path order.
using Tree = std::map<std::string, TreeNode>;

// One step of a hand-written tree.
struct TreeEdit {
    enum Kind { Put, Remove, Keys } kind = Put;
    std::string path;
    TreeNode node; // Put: the node to put at the path
    // Keys: key=value lines set in the file (the line replaces the key's
    // first line, later lines of the key go, a missing key is appended) or,
    // without a line, keys whose lines are removed.
    std::vector<std::pair<std::string, std::optional<std::string>>> keys;
};
using TreeSpec = std::vector<TreeEdit>;

// A tree in its text form. Lines beginning with "@@" are directives; every
// other line belongs, with its line feed, to the block of the directive
// above it (text before the first directive is a free comment):
//   @@ file PATH [MODE] [UID:GID] [noeol] [esc]   a regular file; its bytes follow
//   @@ dir PATH [MODE] [UID:GID]                  a folder
//   @@ copy PATH SOURCE [MODE] [UID:GID]          a regular file holding SOURCE's bytes
//   @@ link PATH TARGET                           a symbolic link
//   @@ absent PATH                                nothing at the path, nor below it
//   @@ keys PATH                                  key="value" lines to set, "-key" lines to remove
//   @@ # ...                                      a comment, anywhere
// MODE is octal (default 0644 for files, 0755 for folders), owners numeric
// (default 0:0). "noeol" leaves out the line feed of the last line; "esc"
// reads "\t", "\\" and "\xHH" in the bytes. "copy" takes the bytes of a
// file as the tree is parsed (a binary file of this machine, such as a
// compiled zone) and no text. Parent folders that a tree does
// not name are created 0755, owned by root. Malformed text throws.
TreeSpec ParseTree(const std::string &text, const std::string &origin = "tree");
// A tree file; a relative path is taken from the source tree's "tests/".
TreeSpec ReadTree(const std::string &file);

// Writes a tree into the sandbox, steps in order; a key edit changes the
// file as it stands (keeping its owner and mode) or creates it.
void LayOutTree(const TreeSpec &spec);
void LayOutTree(const std::string &file);
// The tree that results from applying the steps to `tree`.
Tree ApplyTree(Tree tree, const TreeSpec &spec);

// The configuration folders: "/etc", "/etc.defaults", "/usr/qorv",
// "/usr/local/etc" and "/var/spool" walked whole, and the files and links
// directly in "/" (the installation markers, "/initrd"), but not its
// folders. The sandbox shows the host's "/etc" below the appliance's files,
// which is the same before and after a run.
const std::vector<std::string> &ConfigFolders();
// Every path below the roots (a root that does not exist adds nothing; the
// root "/" adds only its own files and links).
Tree SnapshotTree(const std::vector<std::string> &roots = ConfigFolders());

// "" when the trees are equal, else the first path in order where they
// differ and how: "<path>: <what it is> where <what was expected>".
std::string TreeDifference(const Tree &actual, const Tree &expected);
// The first difference of two texts by line, for messages.
std::string TextDifference(const std::string &actual, const std::string &expected);

// A system of the current build whose configuration every migration has
// brought up to date ("support/trees/migrated_system.tree"): the real
// "updater -c all -p VERSION" of build 1 runs every row on it, succeeds and
// changes nothing. Later migrations extend it.
const char *const kMigratedSystemTree = "support/trees/migrated_system.tree";
void LayOutMigratedSystem();

// Puts the configuration folders back as `tree` (a snapshot of them) has
// them: paths added since go, paths changed or gone are written again.
void RestoreTree(const Tree &tree);

// Runs the real updater in its configuration-upgrade mode for `event`, as
// after an update from `build`: "/tmp/VERSION.old" holds the build.
RunResult ConfigUpgrade(const std::string &event, unsigned build);

// One case of a migration table test.
struct MigrationCase {
    std::string name{};
    std::string event = "before_service_start";
    unsigned build = 1;                   // the build updated from: rows of this build and newer run
    std::string old{};                    // tree text laid over the migrated system
    std::string expected{};               // tree text: what the run changes in the tree it found
    int exitCode = 0;                     // 255 when a row failed
    std::vector<std::string> logged{};    // each in some syslog line of the run
    std::vector<std::string> notLogged{}; // in none
    std::function<void()> setUp{};        // after the migrated system, before the old files
    std::function<void()> afterRun{};     // further checks after the first run (a daemon's signals)
    std::function<void()> tearDown{};     // after the checks (undo mounts)
    // Tree text: what a second run changes in the tree the first one left
    // (empty: nothing, which every row should manage).
    std::string secondRun{};
    // What the run chooses itself (a random time): checks it in the tree the
    // first run left and copies it into the expected tree.
    std::function<void(const Tree &after, Tree &expected)> chosen{};
};
// Puts the configuration folders back as the first case found them, lays
// out the migrated system, the case's set-up and its old files, runs the
// real updater and checks its exit code, every configuration folder
// against the expected tree (so a left-over temporary file, a changed mode
// or owner fails too) and the log; then runs it again and checks that the
// second run changes nothing (or what the case says). Failures name the
// case.
void CheckMigrationCase(const MigrationCase &c);
// Every case of a table, in order.
void CheckMigrationCases(const std::vector<MigrationCase> &cases);

// Bytes as "\xHH" escapes, for a file of an "esc" tree: the form binary
// records and scrambled secrets take in a case's text.
std::string EscapedBytes(const std::string &bytes);
// The form the current build stores a password in (Base64 of its
// scrambled bytes), as the migrated files hold it.
std::string StoredPassword(const std::string &plain);

} // namespace fixture

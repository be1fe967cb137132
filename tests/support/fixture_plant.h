// What a local user who is not root can do before root comes: plant names
// in the folders it may write ("/tmp", its shares). A child drops to that
// user and plants; the test, as root, then makes the call and checks that
// nothing of root's was reached through the name.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fixture
{

// The local user and group the plants are made as.
constexpr uid_t kLocalUser = 1000;
constexpr gid_t kLocalGroup = 100;

// Runs fn in a child that has dropped to the local user for good; what fn
// returns is the child's exit code (-1 when it did not end normally).
int AsLocalUser(const std::function<int()> &fn);

// What the local user can read at path now, or nothing when it cannot.
std::optional<std::string> ReadAsLocalUser(const std::string &path);

enum class Plant {
    kLinkToRootFile, // a symbolic link to a file only root may read or write
    kDanglingLink,   // a symbolic link to a name in a root-only folder
    kHardLink,       // a hard link to that root file
    kUserFile,       // a file of the user's own, readable by everyone
    kUserFolder,     // an empty folder of the user's own
};
const std::vector<Plant> &AllPlants();
const char *PlantName(Plant plant);

// A file only root may read or write, which plants aim at.
struct RootFile {
    std::string path;
    std::string bytes;
    mode_t mode = 0600;
};
// Lays out the root file anew: private bytes of its own, mode, root:root.
RootFile MakeRootFile(const std::string &path, mode_t mode = 0600);
// "" when the root file keeps its bytes, mode and owner, else what changed.
std::string RootFileChange(const RootFile &file);

// "" when path is a folder of root's (not a link) with exactly mode, else
// what stands there.
std::string RootFolderChange(const std::string &path, mode_t mode);
// "" when the file at path has exactly mode and owner, else what it has.
std::string ModeChange(const std::string &path, mode_t mode, uid_t uid = 0, gid_t gid = 0);

// Where the dangling link points: a name in "/etc" that must never come to
// exist.
constexpr const char *kDanglingTarget = "/etc/qorv.created-through-link";
// What the user's own file holds.
constexpr const char *kUserBytes = "the local user's own bytes\n";

// Plants at name as the local user (its folder must be one the user may
// write). Hard links to root's files are refused to the user where the
// kernel protects them (fs.protected_hardlinks): root makes that one
// instead, as the user could on a kernel that does not.
void PlantAt(Plant plant, const std::string &name, const RootFile &target);

// One writer that root runs on a name others may plant at.
struct PlantCase {
    std::string writer; // the call, for the failure messages
    std::string name;   // the name it opens, creates, removes...
    // Lays out what the call needs, before the plant (may be empty).
    std::function<void()> setUp;
    // Makes the call as root; true when it reports success.
    std::function<bool()> call;
    // Success must leave at the name a fresh file of root's with one link
    // (or nothing, for a writer that removes it); a reader that only reads
    // the name leaves what it refused as it stands.
    bool leavesRootFile = true;
    // More checks after the call ("" when all is well).
    std::function<std::string(Plant, bool succeeded)> check;
    std::vector<Plant> plants = AllPlants();
    // The root file the plants aim at; by default ".qorv.root-only" in the
    // name's folder, since a hard link cannot cross file systems.
    std::string rootFile;
};

// Runs the case once per plant, each from a clean name: the root file keeps
// its bytes, mode and owner, nothing is created through a link, the user
// reads nothing of root's at the name, and the call either succeeds on a
// file of root's or fails with a log line.
void RunPlantCase(const PlantCase &plantCase);

} // namespace fixture

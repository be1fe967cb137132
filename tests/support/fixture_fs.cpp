// Real file systems for the storage tests: tmpfs and ramfs mounts, and ext3
// or ext4 made by mkfs on image files and mounted through loop devices,
// which end with the sandbox's mount namespace.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "fixture.h"
#include "fixture_internal.h"

namespace fixture
{

namespace
{

// The source of the last "/proc/mounts" line of a mount point.
std::string SourceOf(const std::string &mountPoint)
{
    std::istringstream lines(ReadFile("/proc/mounts"));
    std::string line, source;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string src, dir;
        if (fields >> src >> dir && dir == mountPoint) {
            source = src;
        }
    }
    return source;
}

} // namespace

void MakeExtImage(const std::string &path, const std::string &type, unsigned sizeMiB)
{
    if (!InSandbox()) {
        abort();
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(sizeMiB) << 20) != 0) {
        throw std::runtime_error("cannot create the image " + path);
    }
    close(fd);
    RequireSuccess(Run({"mkfs." + type, "-q", "-F", path}), "mkfs." + type + " " + path);
}

std::string Mount(const std::string &type, const std::string &mountPoint, const std::string &options,
                  const std::string &source, unsigned sizeMiB)
{
    if (!InSandbox()) {
        abort();
    }
    MakeDirs(mountPoint);
    std::vector<std::string> argv = {"mount", "-t", type};
    std::string opts = options;
    if (type == "ext3" || type == "ext4") {
        static int nImage = 0;
        MakeDirs("/tmp/fsimg");
        std::string image = "/tmp/fsimg/" + std::to_string(nImage++) + "." + type;
        MakeExtImage(image, type, sizeMiB);
        opts = opts.empty() ? "loop" : "loop," + opts;
        argv.push_back(image);
    } else {
        argv.push_back(source.empty() ? type : source);
    }
    if (!opts.empty()) {
        argv.push_back("-o");
        argv.push_back(opts);
    }
    argv.push_back(mountPoint);
    RequireSuccess(Run(argv), "mounting " + type + " at " + mountPoint);
    return SourceOf(mountPoint);
}

} // namespace fixture

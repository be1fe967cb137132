// The appliance fixture's helpers. They write to the appliance's real paths,
// which is only safe inside the sandbox: each one checks that first.
#include "fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fixture_internal.h"
#include "platform.h"

namespace fixture
{

namespace
{

std::string ToolRecord(const std::string &path)
{
    std::string name = path;
    for (char &c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    // Flattens the tool's path into one file name, for example /usr/bin/tool into
    // /run/fake/calls_usr_bin_tool.
    return "/run/fake/calls" + name;
}

} // namespace

bool InSandbox()
{
    const char *mark = getenv("QORV_SANDBOX");
    // Both the environment mark and the sandbox's marker file must be present. Either one alone is
    // not enough.
    return mark && strcmp(mark, "1") == 0 && access("/run/sandbox/active", F_OK) == 0;
}

void MakeDirs(const std::string &path, mode_t mode)
{
    RequireSandbox();
    // Creates each prefix in turn. For "/a/b" the loop makes "/a" and then "/a/b"; starting at 1
    // skips the leading slash. The ++pos steps past the slash just found.
    for (size_t pos = 1;; ++pos) {
        pos = path.find('/', pos);
        std::string part = path.substr(0, pos);
        // A folder that already exists is accepted, so calling this again does no harm.
        if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            throw std::runtime_error("cannot create folder " + part + ": " + strerror(errno));
        }
        if (pos == std::string::npos) {
            break;
        }
    }
}

void WriteFile(const std::string &path, const std::string &content, mode_t mode)
{
    RequireSandbox();
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        MakeDirs(path.substr(0, slash));
    }
    // Unlinking first makes the open create a new file with a new inode, instead of writing
    // through an existing file or link.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path + ": " + strerror(errno));
    }
    size_t done = 0;
    // write may store only part of the buffer, so the loop goes on from where the last write
    // stopped.
    while (done < content.size()) {
        ssize_t cb = write(fd, content.data() + done, content.size() - done);
        if (cb <= 0) {
            close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<size_t>(cb);
    }
    close(fd);
    // open applies the umask to the new file's mode; chmod then sets exactly the mode asked for.
    chmod(path.c_str(), mode);
}

// Flash and disk images run to tens of MiB and a whole run reads them many
// times, so the bytes go straight into the string: a stream copy of them
// cost more than the run under test. A missing or unreadable file reads
// as empty.
std::string ReadFile(const std::string &path)
{
    std::string content;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return content;
    }
    struct stat st;
    // The size from fstat is only used to reserve space. The read loop still reads to end of file,
    // so files whose size fstat does not report are read in full too.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        content.reserve(static_cast<size_t>(st.st_size));
    }
    char buf[1 << 16];
    for (;;) {
        ssize_t cb = read(fd, buf, sizeof(buf));
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb <= 0) {
            break;
        }
        content.append(buf, static_cast<size_t>(cb));
    }
    close(fd);
    return content;
}

bool Exists(const std::string &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string &path)
{
    struct stat st;
    // Keeps the setuid, setgid and sticky bits along with the permissions. A missing path gives 0.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::vector<std::string> ListItems(PQLIBSZLIST psl)
{
    std::vector<std::string> items;
    // A null list gives an empty vector.
    for (uint32_t i = 0; psl && i < psl->nItem; ++i) {
        items.emplace_back(QLIBCSzListGet(psl, static_cast<int>(i)));
    }
    return items;
}

std::string FirstDifference(const std::string &was, const std::string &expected)
{
    if (was == expected) {
        return "";
    }
    // Whole images are compared, so the first difference is sought a block
    // at a time and only the differing block byte by byte.
    size_t cbCommon = std::min(was.size(), expected.size());
    size_t n = 0;
    constexpr size_t kBlock = 4096;
    while (n + kBlock <= cbCommon && memcmp(was.data() + n, expected.data() + n, kBlock) == 0) {
        n += kBlock;
    }
    while (n < cbCommon && was[n] == expected[n]) {
        ++n;
    }
    // For example, a 10-byte image compared with an equal 12-byte prefix gives "10 bytes where 12
    // were expected, first difference at offset 10" with no byte pair, because offset 10 lies past
    // the shorter image.
    std::string text = std::to_string(was.size()) + " bytes where " + std::to_string(expected.size()) +
                       " were expected, first difference at offset " + std::to_string(n);
    if (n < was.size() && n < expected.size()) {
        char bytes[32];
        snprintf(bytes, sizeof(bytes), " (0x%02X, not 0x%02X)", static_cast<unsigned char>(was[n]),
                 static_cast<unsigned char>(expected[n]));
        text += bytes;
    }
    return text;
}

void RemoveTree(const std::string &path)
{
    RequireSandbox();
    // The "--" keeps rm from reading a path that starts with a dash as an option.
    Run({"rm", "-rf", "--", path});
}

void WriteKeyValues(const std::string &path, const KeyValues &values)
{
    std::string text;
    for (const auto &[key, value] : values) {
        // One line per entry, in the form key="value"; the value is written as it is.
        text += key + "=\"" + value + "\"\n";
    }
    WriteFile(path, text);
}

void LayOut(const Appliance &a)
{
    RequireSandbox();
    WriteKeyValues("/etc.defaults/VERSION", {{"majorversion", a.majorversion},
                                             {"minorversion", a.minorversion},
                                             {"buildphase", a.buildphase},
                                             {"buildnumber", a.buildnumber}});
    // The unique value is added to a copy, so the caller's Appliance is left unchanged.
    KeyValues defaults = a.defaultsInfo;
    if (!a.unique.empty()) {
        defaults.emplace("unique", a.unique);
    }
    WriteKeyValues("/etc.defaults/qorvinfo.conf", defaults);
    WriteKeyValues("/etc/qorvinfo.conf", a.info);
    // Whether /initrd exists is what the flag sets: an empty file when it is on, no file when it
    // is off.
    if (a.initrd) {
        WriteFile("/initrd", "");
    } else {
        unlink("/initrd");
    }
    WriteFile("/proc/sys/kernel/qorv_dyn_module", a.dynModule + "\n");
    WriteFile("/proc/sys/kernel/qorv_hw_version", a.hwVersion);
    WriteFile("/proc/sys/kernel/qorv_serial", a.serial);
    WriteFile("/proc/sys/kernel/qorv_custom_serial", a.customSerial);
    WriteFile("/proc/sys/kernel/qorv_install_flag", "0\n");
}

void FakeTool(const std::string &path, const std::string &output, int exitCode, const std::string &script)
{
    RequireSandbox();
    MakeDirs("/run/fake");
    std::string record = ToolRecord(path);
    // Each argument is printed followed by the \037 unit separator, and each call ends with a
    // newline. >> adds every call to the record file, so a sequence of calls can be checked.
    std::string text = "#!/bin/sh\n"
                       "# fake appliance tool: records its arguments, answers as told\n"
                       "{ for a in \"$@\"; do printf '%s\\037' \"$a\"; done; printf '\\n'; } >> " +
                       ShellQuote(record) + "\n" + script + "\n";
    if (!output.empty()) {
        // The script's own commands run before this output is printed. printf '%s' prints the
        // output exactly, without a newline of its own.
        text += "printf '%s' " + ShellQuote(output) + "\n";
    }
    text += "exit " + std::to_string(exitCode) + "\n";
    WriteFile(path, text, 0755);
    // The record is created empty after the tool is written, so only the calls made after this
    // setup appear in it.
    WriteFile(record, "");
}

std::vector<std::vector<std::string>> ToolCalls(const std::string &path)
{
    std::vector<std::vector<std::string>> calls;
    std::istringstream lines(ReadFile(ToolRecord(path)));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> args;
        std::string arg;
        for (char c : line) {
            // Every argument ends with a separator, so what is left after the last separator is
            // empty and is dropped. A call with no arguments gives an empty vector.
            if (c == '\037') {
                args.push_back(arg);
                arg.clear();
            } else {
                arg += c;
            }
        }
        calls.push_back(args);
    }
    return calls;
}

std::vector<std::string> SyslogLines()
{
    RequireSandbox();
    // Ask the sandbox's listener to confirm that every message sent before
    // this one is in the file: datagrams on one socket keep their order.
    static unsigned serial = 0;
    // The process ID and a counter that grows with each call make the token unique, so the marker
    // waited for belongs to this request only.
    std::string token = std::to_string(getpid()) + "-" + std::to_string(++serial);
    int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr {
    };
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, "/dev/log");
    std::string msg = "SANDBOX-SYNC " + token;
    sendto(sock, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    close(sock);
    std::string mark = "/run/sandbox/sync." + token;
    // Waits up to about five seconds, one millisecond per check, for the listener's marker. After
    // that the file is read anyway.
    for (int i = 0; i < 5000 && access(mark.c_str(), F_OK) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    unlink(mark.c_str());
    std::vector<std::string> lines;
    std::istringstream in(ReadFile("/run/sandbox/syslog"));
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

bool SyslogHas(const std::string &text)
{
    for (const std::string &line : SyslogLines()) {
        // Matches a substring of any one line. Text that spans two lines does not match.
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void MtdImage(int n, size_t size, unsigned eraseSize, unsigned char fill)
{
    std::string dev = "/dev/mtd" + std::to_string(n);
    // The device file holds size bytes of fill. Its erase size goes in the emulation tree, and
    // removing the locked marker leaves the device writable.
    WriteFile(dev, std::string(size, static_cast<char>(fill)), 0600);
    WriteFile(std::string(PLAT_EMU_ROOT) + dev + "/erasesize", std::to_string(eraseSize) + "\n", 0600);
    unlink((std::string(PLAT_EMU_ROOT) + dev + "/locked").c_str());
}

std::vector<FlashPartition> DefaultFlashPartitions(bool junior, unsigned eraseSize)
{
    size_t e = eraseSize;
    // Each entry gives a name, a size in erase blocks and a data length smaller than the
    // partition. With e = 65536, RedBoot has 4 blocks and 229376 bytes of data. The order decides
    // the mtd numbers.
    std::vector<FlashPartition> parts = {
        {"RedBoot", 4, 4 * e - e / 2},
        {"zImage", 16, 14 * e + e / 4},
        {"rd.gz", 24, 21 * e + 100},
    };
    // A junior layout has no AllLib.tgz and no qorvcfg, so the partitions after them get lower mtd
    // numbers.
    if (!junior) {
        parts.push_back({"AllLib.tgz", 12, 10 * e});
    }
    parts.push_back({"vendor", 1, 300});
    if (!junior) {
        parts.push_back({"qorvcfg", 2, e});
    }
    parts.push_back({"RedBoot Config", 1, e});
    parts.push_back({"FIS Directory", 1, e});
    return parts;
}

std::string FlashPattern(const std::string &name, size_t length)
{
    // The name is hashed into the generator's starting state, so one name always gives the same
    // bytes and different names give different contents.
    uint32_t state = 2166136261u;
    for (char c : name) {
        state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    std::string data(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        data[i] = static_cast<char>((state >> 16) & 0x7F); // never 0xFF
    }
    return data;
}

namespace
{

void PutWord(std::string &s, size_t off, uint32_t value)
{
    // memcpy writes the word in host order at any offset, whatever its alignment.
    memcpy(&s[off], &value, 4);
}

uint32_t GetWord(const std::string &s, size_t off)
{
    uint32_t value;
    memcpy(&value, &s[off], 4);
    return value;
}

} // namespace

void LayOutFlash(const Flash &flash)
{
    RequireSandbox();
    std::vector<FlashPartition> parts =
        flash.partitions.empty() ? DefaultFlashPartitions(flash.junior, flash.eraseSize) : flash.partitions;
    std::string directory;
    std::string layout;
    uint32_t addr = flash.base;
    // Each directory entry is 256 bytes: the name, cut to 16 bytes, at 0, then the flash base,
    // memory base, size, entry point and data length at 16, 20, 24, 28 and 32. The partitions
    // follow one another. With base 0 and e = 65536, RedBoot starts at 0 and zImage at 262144.
    for (const FlashPartition &part : parts) {
        std::string entry(256, '\0');
        memcpy(&entry[0], part.name.data(), std::min<size_t>(part.name.size(), 16));
        PutWord(entry, 16, addr);                                   // flash base
        PutWord(entry, 20, 0x00008000);                             // memory base
        PutWord(entry, 24, part.blocks * flash.eraseSize);          // size
        PutWord(entry, 28, 0x00008000);                             // entry point
        PutWord(entry, 32, static_cast<uint32_t>(part.dataLength)); // data length
        directory += entry;
        addr += part.blocks * flash.eraseSize;
    }
    // The layout file gives the base and the total size, then each device's address. FlashOffset
    // reads those addresses back.
    layout = "base " + std::to_string(flash.base) + "\nsize " + std::to_string(addr - flash.base) + "\n";
    addr = flash.base;
    for (size_t n = 0; n < parts.size(); ++n) {
        const FlashPartition &part = parts[n];
        std::string dev = "/dev/mtd" + std::to_string(n);
        size_t size = static_cast<size_t>(part.blocks) * flash.eraseSize;
        // The FIS Directory partition holds the directory that was just built. The others hold
        // their pattern, padded with 0xFF to the size of the partition, the way erased flash
        // reads.
        std::string content = part.name == "FIS Directory" ? directory : FlashPattern(part.name, part.dataLength);
        content.resize(size, '\xFF');
        // Setting up the device with size 0 writes its erase size and clears its lock. The next
        // line then writes the real content.
        MtdImage(static_cast<int>(n), 0, flash.eraseSize);
        WriteFile(dev, content, 0600);
        layout += dev + " " + std::to_string(addr) + "\n";
        addr += part.blocks * flash.eraseSize;
    }
    WriteFile(std::string(PLAT_EMU_ROOT) + "/flash/layout", layout, 0600);
    unlink((std::string(PLAT_EMU_ROOT) + "/flash/spare").c_str());
}

std::vector<FisRecord> ReadFis(const std::string &devPath)
{
    std::string image = ReadFile(devPath);
    std::vector<FisRecord> records;
    // Stops at the first entry whose first byte is 0xFF, which is erased padding, or when fewer
    // than 256 bytes are left.
    for (size_t off = 0; off + 256 <= image.size() && static_cast<unsigned char>(image[off]) != 0xFF; off += 256) {
        FisRecord r;
        r.name = std::string(image.c_str() + off, strnlen(image.c_str() + off, 16));
        r.flashBase = GetWord(image, off + 16);
        r.size = GetWord(image, off + 24);
        r.dataLength = GetWord(image, off + 32);
        records.push_back(r);
    }
    return records;
}

uint32_t FlashOffset(const std::string &devPath)
{
    std::istringstream lines(ReadFile(std::string(PLAT_EMU_ROOT) + "/flash/layout"));
    std::string key;
    unsigned long long value;
    // Reads whitespace-separated pairs, so the base and size lines are read as pairs as well.
    while (lines >> key >> value) {
        if (key == devPath) {
            return static_cast<uint32_t>(value);
        }
    }
    throw std::runtime_error(devPath + " is not a partition of the emulated flash");
}

void ArmFault(const std::string &devPath, const std::string &op, unsigned nth, int err)
{
    std::string path = std::string(PLAT_EMU_ROOT) + devPath + "/faults";
    std::string text = Exists(path) ? ReadFile(path) : "";
    // Appends a line of the form "op nth err", with nth 0 written as "*". Faults armed earlier
    // stay in the file.
    text += op + " " + (nth == 0 ? std::string("*") : std::to_string(nth)) + " " + std::to_string(err) + "\n";
    WriteFile(path, text, 0600);
}

void SyscallAnswer(long number, long arg, int err)
{
    std::string path = std::string(PLAT_EMU_ROOT) + "/syscall/" + std::to_string(number);
    std::string text = Exists(path) ? ReadFile(path) : "";
    // An arg below zero is written as "*". Earlier answers for the same number are kept.
    text += (arg < 0 ? std::string("*") : std::to_string(arg)) + " " + std::to_string(err) + "\n";
    WriteFile(path, text, 0600);
}

std::vector<std::string> SyscallCalls(long number)
{
    std::vector<std::string> calls;
    std::istringstream in(ReadFile(std::string(PLAT_EMU_ROOT) + "/syscall/" + std::to_string(number) + ".calls"));
    std::string line;
    while (std::getline(in, line)) {
        calls.push_back(line);
    }
    return calls;
}

RunResult Run(const std::vector<std::string> &argv, const std::string &input)
{
    RequireSandbox();
    int pin[2], pout[2], perr[2];
    // O_CLOEXEC keeps these ends out of other children. The dup2 onto 0, 1 and 2 gives the child
    // copies without that flag.
    if (pipe2(pin, O_CLOEXEC) != 0 || pipe2(pout, O_CLOEXEC) != 0 || pipe2(perr, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // A sanitized test process maps a great deal, which a fork would copy
    // page table by page table for every tool a test runs; a spawn shares it
    // until the exec.
    std::vector<char *> args;
    for (const std::string &a : argv) {
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pin[0], 0);
    posix_spawn_file_actions_adddup2(&actions, pout[1], 1);
    posix_spawn_file_actions_adddup2(&actions, perr[1], 2);
    pid_t pid = -1;
    int spawnErr = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends, so its reads see end of file once the child and its
    // descendants have closed theirs.
    close(pin[0]);
    close(pout[1]);
    close(perr[1]);
    RunResult result;
    if (spawnErr != 0) {
        // As a shell reports a program it cannot start.
        close(pin[1]);
        close(pout[0]);
        close(perr[0]);
        result.err = std::string("cannot run ") + args[0] + ": " + strerror(spawnErr) + "\n";
        // For example, a program missing from PATH gives exit code 127 and the spawn error on
        // stderr.
        result.exitCode = 127;
        return result;
    }
    size_t fed = 0;
    if (input.empty()) {
        // With no input, stdin is closed at once, so the child reads end of file straight away.
        close(pin[1]);
        pin[1] = -1;
    }
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        // poll skips entries whose fd is -1, which is how closed streams and a finished stdin drop
        // out. Draining stdout and stderr together keeps a child that fills one pipe from
        // stalling.
        struct pollfd fds[3] = {{pout[0], POLLIN, 0}, {perr[0], POLLIN, 0}, {pin[1], POLLOUT, 0}};
        fds[0].fd = outOpen ? pout[0] : -1;
        fds[1].fd = errOpen ? perr[0] : -1;
        // A failed poll, for example one interrupted by a signal, is simply retried.
        if (poll(fds, 3, -1) < 0) {
            continue;
        }
        char buf[65536];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP)) {
                ssize_t cb = read(fds[i].fd, buf, sizeof(buf));
                if (cb <= 0) {
                    (i == 0 ? outOpen : errOpen) = false;
                } else {
                    (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(cb));
                }
            }
        }
        if (pin[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR))) {
            ssize_t cb = write(pin[1], input.data() + fed, input.size() - fed);
            // A failed write counts the whole input as fed, which closes stdin instead of
            // retrying.
            fed += cb > 0 ? static_cast<size_t>(cb) : input.size();
            if (fed >= input.size()) {
                close(pin[1]);
                pin[1] = -1;
            }
        }
    }
    if (pin[1] >= 0) {
        close(pin[1]);
    }
    close(pout[0]);
    close(perr[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal is reported as a shell would: SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string UpdaterPath()
{
    // The build defines this path and the two folders below as macros.
    return QORV_UPDATER_PATH;
}

std::string BuildDir()
{
    return QORV_BUILD_DIR;
}

std::string SourceDir()
{
    return QORV_SOURCE_DIR;
}

} // namespace fixture

// Saving a file that stands for the user's work (TextFile::Replace): whatever
// fails, and wherever, the file afterwards holds its old bytes or the new
// ones, keeps its owner, group, mode, attributes, flags and other names, the
// folder keeps no stray file, and the error says what became of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/file_calls.h"
#include "platform/rtl.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKept = "The file was left as it was.";
constexpr const char* kNotWritten = "No file was written.";
constexpr const char* kLost = "The file could not be put back as it was.";
constexpr const char* kUnchecked =
    "The file could not be read back to check that it was put back as it was.";
constexpr const char* kMayNotBeOnDisk = "The file was written, but may not be on the disk.";

// Lines of a project of some 40 kB: more than one buffer of the writer.
std::vector<std::string> project(int rows, const char* value = "25000") {
    std::vector<std::string> lines;
    for (int i = 0; i < rows; ++i)
        lines.push_back("*" + std::to_string(i) + "          *" + value + "          *0.2");
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\r\n";
    return s;
}

// Saves `lines` to `path` as a project is saved; "" or the error's text.
std::string save(const std::string& path, const std::vector<std::string>& lines) {
    try {
        TextFile f;
        f.AssignFile(path);
        f.Replace();
        for (const std::string& l : lines)
            f.WriteLn(l);
        f.CloseFile();
        return "";
    } catch (const EInOutError& e) {
        return e.what();
    }
}

// Runs `run_save` once after `prepare` with the hook counting the file layer's
// calls, then once for each of them in a child process that the hook kills at
// that call, each after `prepare`; `check` gets the child's wait status and
// looks at what the killed save left.
void KillAtEachCall(const std::function<void()>& prepare,
                    const std::function<std::string()>& run_save,
                    const std::function<void(int status)>& check) {
    prepare();
    int total = 0;
    SetFileCallFaultForTesting([&](FileCall, const std::string&) { return ++total, 0; });
    ASSERT_EQ(run_save(), "");
    SetFileCallFaultForTesting(nullptr);
    for (int nth = 1; nth <= total; ++nth) {
        SCOPED_TRACE(::testing::Message() << "killed at call " << nth << " of " << total);
        prepare();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int seen = 0;
            SetFileCallFaultForTesting([&](FileCall, const std::string&) {
                if (++seen == nth) raise(SIGKILL);
                return 0;
            });
            (void)run_save();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        check(status);
    }
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs `work` in a child process that has given up root for `uid`, `gid` and
// the `groups`, with a cache folder of its own; its exit status, or -1 when
// the rights could not be changed.
int as_user(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
            const std::function<int()>& work) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(100);
        const std::string cache = UsePrivateCacheFolder();
        const int status = work();
        std::error_code ec;
        fs::remove_all(cache, ec);
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

// True when this process may give files to other users and become one (root
// outside a user namespace that maps too few ids).
bool can_be_other_users(const std::string& probe) {
    if (geteuid() != 0) return false;
    std::ofstream(probe) << "";
    const bool given = chown(probe.c_str(), 12345, 4242) == 0;
    std::remove(probe.c_str());
    return given && as_user(23456, 23456, {4242}, [] { return 0; }) == 0;
}

// The file flags of a file (chattr), or -1 where its file system has none.
int flags_of(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    int flags = 0;
    const int r = ioctl(fd, FS_IOC_GETFLAGS, &flags);
    close(fd);
    return r == 0 ? flags : -1;
}

bool set_flags(const std::string& path, int flags) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    const bool ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

class Saving : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/tessaron-saving-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // other users reach the folders below
        // The user's cache, where a save in place keeps its copy when the
        // file's folder takes none: one of the test's own.
        cache = dir.string() + "-cache";
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        fs::create_directory(dir / "p");
        work = dir / "p";
    }
    void TearDown() override {
        SetWriteFaultForTesting("", -1, 0);
        SetFileCallFaultForTesting(nullptr);
        if (!mounted.empty()) umount2(mounted.c_str(), MNT_DETACH);
        for (const fs::path& p : {work, dir})
            if (flags_of(p) > 0) set_flags(p, 0);
        fs::remove_all(dir);
        fs::remove_all(cache);
        unsetenv("XDG_CACHE_HOME");
    }
    // A file of the folder the tests save in.
    std::string path(const std::string& name) const { return (work / name).string(); }
    // A fresh empty folder to save in.
    void fresh() {
        if (flags_of(work) > 0) set_flags(work, 0);
        fs::remove_all(work);
        fs::create_directory(work);
    }
    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> n;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    std::vector<std::string> names() const { return names(work); }
    std::vector<std::string> cached() const { return names(fs::path(cache) / "tessaron"); }
    static std::string bytes(const std::string& p) { return ReadBytes(p); }
    static void put(const std::string& p, const std::string& content) { WriteBytes(p, content); }
    // A file system of `bytes` of its own at `folder`; false where this machine
    // lets no test mount one.
    bool small_disk(const fs::path& folder, const std::string& size) {
        fs::create_directory(folder);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return false;
        mounted = folder.string();
        return true;
    }
    // Fills the disk at `folder` up to `room` bytes.
    static void fill(const fs::path& folder, size_t room) {
        std::ofstream f(folder / "cheio", std::ios::binary);
        const std::string block(4096, 'x');
        while (f.write(block.data(), block.size()) && f.flush()) {
        }
        f.close();
        std::error_code ec;
        const auto size = fs::file_size(folder / "cheio", ec);
        fs::resize_file(folder / "cheio", size > room ? size - room : 0, ec);
    }
    std::string cache;
    fs::path work;
    std::string mounted;
};

// ------------------------------------------------------------ a call that fails

enum class Way { Replacing, InPlace, New };
enum class Result { Saved, Kept, NotWritten, Written };

// Which of a save's files a call is about: 't' the target, 'n' the new file
// beside it, 'c' the copy of the old bytes, 'o' anything else (the folder).
char kind_of(const std::string& file, const std::string& target) {
    if (file == target) return 't';
    if (contains(file, ".tessaron-antes-")) return 'c';
    if (contains(file, ".tessaron-") && file.size() > 4 && file.substr(file.size() - 4) == ".tmp")
        return 'n';
    return 'o';
}

const char* call_name(FileCall c) {
    static const char* names[] = {"open",   "write",  "read",     "sync",  "stat",       "close",
                                  "rename", "remove", "truncate", "owner", "attributes", "lock"};
    switch (c) {
    case FileCall::Open:
        return names[0];
    case FileCall::Write:
        return names[1];
    case FileCall::Read:
        return names[2];
    case FileCall::Sync:
        return names[3];
    case FileCall::Stat:
        return names[4];
    case FileCall::Close:
        return names[5];
    case FileCall::Rename:
        return names[6];
    case FileCall::Remove:
        return names[7];
    case FileCall::Truncate:
        return names[8];
    case FileCall::Owner:
        return names[9];
    case FileCall::Attributes:
        return names[10];
    case FileCall::Lock:
        return names[11];
    }
    return "?";
}

// What a save must give when one occurrence of a call fails: the first rule
// that matches the way, the call, the file it is about, the occurrence (0:
// any) and the error (0: any) holds.
struct Rule {
    Way way;
    FileCall call;
    char kind;
    int nth;
    int error;
    Result result;
};

const Rule kRules[] = {
    // A new file beside the old one. Until the rename the old file is not
    // touched; a refusal of the new file, of its identity or of the rename
    // sends the lines in place.
    {Way::Replacing, FileCall::Stat, 't', 1, 0, Result::NotWritten},
    {Way::Replacing, FileCall::Open, 'n', 0, EPERM, Result::Saved},
    {Way::Replacing, FileCall::Lock, 'n', 0, EPERM, Result::Saved},
    {Way::Replacing, FileCall::Stat, 'n', 1, EPERM, Result::Saved},
    {Way::Replacing, FileCall::Owner, 'n', 0, EPERM, Result::Saved},
    {Way::Replacing, FileCall::Rename, 't', 0, EPERM, Result::Saved},
    {Way::Replacing, FileCall::Open, 'n', 0, 0, Result::Kept},
    {Way::Replacing, FileCall::Lock, 'n', 0, 0, Result::Kept},
    {Way::Replacing, FileCall::Stat, 'n', 0, 0, Result::Kept},
    {Way::Replacing, FileCall::Owner, 'n', 0, 0, Result::Kept},
    {Way::Replacing, FileCall::Write, 'n', 0, 0, Result::Kept},
    {Way::Replacing, FileCall::Sync, 'n', 0, 0, Result::Kept},
    {Way::Replacing, FileCall::Close, 'n', 0, 0, Result::Kept},
    {Way::Replacing, FileCall::Rename, 't', 0, 0, Result::Kept},
    // After the rename only the folder's sync is left, whose failure the save
    // reports: the new file may not be on the disk.
    {Way::Replacing, FileCall::Sync, 'o', 0, 0, Result::Written},
    // In place (the file has a second name): nothing changes before the copy
    // of the old bytes is synced, and a failure after that puts them back.
    {Way::InPlace, FileCall::Stat, 't', 1, 0, Result::NotWritten},
    {Way::InPlace, FileCall::Open, 't', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Lock, 't', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Stat, 't', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Read, 't', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Open, 'n', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Lock, 'n', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Write, 'n', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Sync, 'n', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Stat, 'n', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Rename, 'c', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Sync, 'o', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Write, 't', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Sync, 't', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Truncate, 't', 0, 0, Result::Kept},
    {Way::InPlace, FileCall::Close, 't', 0, 0, Result::Kept},
    // The copy that cannot be removed after the save is emptied, and one
    // whose name cannot be looked at goes all the same.
    {Way::InPlace, FileCall::Remove, 'c', 0, 0, Result::Saved},
    {Way::InPlace, FileCall::Stat, 'c', 0, 0, Result::Saved},
    // No file before: none after a failure.
    {Way::New, FileCall::Stat, 't', 0, 0, Result::NotWritten},
    {Way::New, FileCall::Open, 'n', 0, 0, Result::NotWritten},
    {Way::New, FileCall::Lock, 'n', 0, 0, Result::NotWritten},
    {Way::New, FileCall::Owner, 'n', 0, 0, Result::NotWritten},
    {Way::New, FileCall::Stat, 'n', 0, 0, Result::NotWritten},
    {Way::New, FileCall::Write, 'n', 0, 0, Result::NotWritten},
    {Way::New, FileCall::Sync, 'n', 0, 0, Result::NotWritten},
    {Way::New, FileCall::Close, 'n', 0, 0, Result::NotWritten},
    {Way::New, FileCall::Rename, 't', 0, 0, Result::NotWritten},
    {Way::New, FileCall::Sync, 'o', 0, 0, Result::Written},
};

const Rule* rule_for(Way way, FileCall call, char kind, int nth, int error) {
    for (const Rule& r : kRules)
        if (r.way == way && r.call == call && r.kind == kind && (r.nth == 0 || r.nth == nth) &&
            (r.error == 0 || r.error == error))
            return &r;
    return nullptr;
}

// Every call of a save failing in turn, at each of its occurrences, for each
// way of writing, to a longer and a shorter project, with an error that is a
// refusal and two that are not: the outcome is the table's. A saved file holds
// the new project, a kept one the old, and the folder holds what it held. The
// new file beside the old one is never readable by others (the old one is
// 0600), and it is locked when it takes the old one's place.
TEST_F(Saving, FailedCallAtAnyStepGivesTheOutcomeOfTheTable) {
    const std::string old = joined(project(300, "1"));
    // No cache: a copy that cannot go beside the file has nowhere to go.
    setenv("XDG_CACHE_HOME", (dir / "p" / "nada" / "cache").c_str(), 1);
    int cases = 0;
    for (const Way way : {Way::Replacing, Way::InPlace, Way::New}) {
        for (const int rows : {2000, 10}) {
            const auto lines = project(rows);
            const std::string target = path("p.txt");
            auto prepare = [&] {
                fresh();
                if (way != Way::New) {
                    put(target, old);
                    chmod(target.c_str(), 0600);
                }
                if (way == Way::InPlace) fs::create_hard_link(target, path("outro.txt"));
            };
            // The calls of a save that works.
            std::vector<std::pair<FileCall, char>> calls;
            prepare();
            const auto before = names();
            SetFileCallFaultForTesting([&](FileCall c, const std::string& file) {
                calls.push_back({c, kind_of(file, target)});
                return 0;
            });
            ASSERT_EQ(save(target, lines), "");
            SetFileCallFaultForTesting(nullptr);
            ASSERT_EQ(bytes(target), joined(lines));
            ASSERT_EQ(names(), way == Way::New ? std::vector<std::string>{"p.txt"} : before);

            std::map<std::pair<FileCall, char>, int> seen_in_run;
            for (const auto& [call, kind] : calls) {
                const int nth = ++seen_in_run[{call, kind}];
                for (const int error : {EIO, EPERM, ENOSPC}) {
                    SCOPED_TRACE(::testing::Message()
                                 << (way == Way::Replacing ? "replacing"
                                     : way == Way::InPlace ? "in place"
                                                           : "new file")
                                 << ", " << rows << " rows, " << call_name(call) << " of '" << kind
                                 << "' #" << nth << " fails with " << error);
                    const Rule* rule = rule_for(way, call, kind, nth, error);
                    ASSERT_NE(rule, nullptr) << "no outcome in the table";
                    prepare();
                    std::map<std::pair<FileCall, char>, int> seen;
                    bool private_new_file = true, locked_at_rename = true;
                    SetFileCallFaultForTesting([&](FileCall c, const std::string& file) {
                        const char k = kind_of(file, target);
                        struct stat st {};
                        if (way != Way::New && k == 'n' && lstat(file.c_str(), &st) == 0 &&
                            (st.st_mode & 077))
                            private_new_file = false;
                        if (c == FileCall::Rename) {
                            const int probe = open(file.c_str(), O_RDONLY);
                            for (const auto& e : fs::directory_iterator(work)) {
                                const std::string n = e.path().string();
                                if (kind_of(n, target) != 'n') continue;
                                const int fd = open(n.c_str(), O_RDONLY);
                                if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
                                    locked_at_rename = false;
                                if (fd >= 0) close(fd);
                            }
                            if (probe >= 0) close(probe);
                        }
                        return c == call && k == kind && ++seen[{c, k}] == nth ? error : 0;
                    });
                    const std::string message = save(target, lines);
                    SetFileCallFaultForTesting(nullptr);
                    ++cases;
                    EXPECT_TRUE(private_new_file);
                    EXPECT_TRUE(locked_at_rename);
                    auto now = names();
                    if (rule->result == Result::Saved) {
                        // A copy emptied, and not taken for the copy of a stopped save.
                        EXPECT_TRUE(CopiesLeftBySaves(target).empty());
                        now.erase(std::remove_if(now.begin(), now.end(),
                                                 [&](const std::string& n) {
                                                     return kind_of(n, target) == 'c' &&
                                                            fs::file_size(work / n) == 0;
                                                 }),
                                  now.end());
                    }
                    const bool made = way == Way::New && rule->result == Result::Written;
                    EXPECT_EQ(now, made ? std::vector<std::string>{"p.txt"} : before);
                    switch (rule->result) {
                    case Result::Saved:
                        EXPECT_EQ(message, "");
                        EXPECT_TRUE(bytes(target) == joined(lines));
                        break;
                    case Result::Written:
                        EXPECT_TRUE(contains(message, target)) << message;
                        EXPECT_TRUE(contains(message, std::strerror(error))) << message;
                        EXPECT_TRUE(contains(message, kMayNotBeOnDisk)) << message;
                        EXPECT_TRUE(bytes(target) == joined(lines));
                        break;
                    case Result::Kept:
                    case Result::NotWritten:
                        EXPECT_TRUE(contains(message, target)) << message;
                        EXPECT_TRUE(contains(message, std::strerror(error))) << message;
                        EXPECT_TRUE(
                            contains(message, rule->result == Result::Kept ? kKept : kNotWritten))
                            << message;
                        if (way == Way::New) {
                            EXPECT_FALSE(fs::exists(target));
                        } else {
                            EXPECT_TRUE(bytes(target) == old);
                        }
                        break;
                    }
                    if (way == Way::InPlace) {
                        EXPECT_TRUE(bytes(path("outro.txt")) == bytes(target));
                    }
                }
            }
        }
    }
    EXPECT_GE(cases, 100);
}

// A write over the old bytes that fails for lack of room, as on a
// copy-on-write disk, where putting the old bytes back needs room too: the
// error says the file could not be put back and where the copy of the old
// project is, which holds it byte for byte; when the old bytes do go back, the
// file is read to say so, and no copy stays. A read-back that fails says no
// more than that: the file could not be read to check, and the copy stays.
TEST_F(Saving, OverwriteWithoutRoomSaysWhereTheOldProjectIs) {
    const std::string old = joined(project(3000, "1"));
    const auto lines = project(2000);
    enum After { NothingMoreGoes, OldBytesGoBack, ReadBackFails };
    for (const After after : {NothingMoreGoes, OldBytesGoBack, ReadBackFails}) {
        SCOPED_TRACE(after == NothingMoreGoes  ? "nothing more goes"
                     : after == OldBytesGoBack ? "the old bytes go back"
                                               : "the old bytes go back, the read-back fails");
        fresh();
        put(path("p.txt"), old);
        fs::create_hard_link(path("p.txt"), path("outro.txt"));
        // Half of the new bytes go over the old ones; then the disk is full,
        // for the old bytes too unless they go back.
        SetWriteFaultForTesting("p.txt", long(joined(lines).size() / 2), ENOSPC);
        int writes = 0, reads = 0;
        SetFileCallFaultForTesting([&](FileCall call, const std::string& file) {
            if (file != path("p.txt")) return 0;
            if (call == FileCall::Write)
                return ++writes > 1 && after == NothingMoreGoes ? ENOSPC : 0;
            // The first read takes the old bytes; the others read the file back.
            if (call == FileCall::Read) return ++reads > 1 && after == ReadBackFails ? EIO : 0;
            return 0;
        });
        const std::string message = save(path("p.txt"), lines);
        SetFileCallFaultForTesting(nullptr);
        SetWriteFaultForTesting("", -1, 0);
        const auto copies = CopiesLeftBySaves(path("p.txt"));
        EXPECT_TRUE(contains(message, std::strerror(ENOSPC))) << message;
        if (after == OldBytesGoBack) {
            EXPECT_TRUE(contains(message, kKept)) << message;
            EXPECT_TRUE(bytes(path("p.txt")) == old);
            EXPECT_TRUE(copies.empty());
            EXPECT_EQ(names(), (std::vector<std::string>{"outro.txt", "p.txt"}));
            continue;
        }
        if (after == ReadBackFails) {
            EXPECT_TRUE(contains(message, kUnchecked)) << message;
            EXPECT_FALSE(contains(message, kLost)) << message;
            EXPECT_TRUE(bytes(path("p.txt")) == old);
        } else {
            EXPECT_TRUE(contains(message, kLost)) << message;
            EXPECT_FALSE(bytes(path("p.txt")) == old);
        }
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(contains(message, copies[0])) << message;
        EXPECT_TRUE(bytes(copies[0]) == old);
    }
}

// The copy of the old bytes once a save in place is whole: a look at its
// name that fails does not keep it (it is emptied, and no "Abrir" names it);
// where it can neither be removed nor emptied, the save says so and names it.
TEST_F(Saving, CopyGoesOnceTheSaveInPlaceIsWhole) {
    const std::string old = joined(project(300, "1"));
    const auto lines = project(2000);
    struct Case {
        const char* what;
        std::vector<FileCall> failing; // on the copy, with EIO
        bool stays;
    };
    const Case cases[] = {
        {"its name cannot be looked at", {FileCall::Stat}, false},
        {"it cannot be removed", {FileCall::Remove}, false},
        {"its name cannot be looked at nor the copy emptied",
         {FileCall::Stat, FileCall::Truncate},
         true},
        {"it can neither be removed nor emptied", {FileCall::Remove, FileCall::Truncate}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        put(path("p.txt"), old);
        fs::create_hard_link(path("p.txt"), path("outro.txt"));
        SetFileCallFaultForTesting([&](FileCall call, const std::string& file) {
            const bool failing =
                std::find(c.failing.begin(), c.failing.end(), call) != c.failing.end();
            return failing && contains(file, ".tessaron-antes-") ? EIO : 0;
        });
        const std::string message = save(path("p.txt"), lines);
        SetFileCallFaultForTesting(nullptr);
        EXPECT_TRUE(bytes(path("p.txt")) == joined(lines));
        const auto copies = CopiesLeftBySaves(path("p.txt"));
        if (!c.stays) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(copies.empty());
            continue;
        }
        EXPECT_TRUE(contains(message, "Cannot remove the copy of file")) << message;
        EXPECT_TRUE(contains(message, std::strerror(EIO))) << message;
        EXPECT_TRUE(contains(message, "The file was written.")) << message;
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(contains(message, copies[0])) << message;
        EXPECT_TRUE(bytes(copies[0]) == old);
    }
}

// A disk that fills at any byte of a save in place (a disk that overwrites
// where the bytes are): the room past the old end is taken first, and the old
// bytes go back over the new ones after that.
TEST_F(Saving, DiskThatFillsInPlaceKeepsTheOldFile) {
    for (const int old_rows : {100, 3000}) {
        const std::string old = joined(project(old_rows, "1"));
        const auto lines = project(1500);
        const long long total = static_cast<long long>(joined(lines).size());
        for (long long at : {0LL, 1LL, 4096LL, total / 2, total - 1}) {
            SCOPED_TRACE(::testing::Message() << old_rows << " rows before, full at " << at);
            fresh();
            put(path("p.txt"), old);
            fs::create_hard_link(path("p.txt"), path("outro.txt"));
            SetWriteFaultForTesting("p.txt", at, ENOSPC);
            const std::string error = save(path("p.txt"), lines);
            SetWriteFaultForTesting("", -1, 0);
            EXPECT_TRUE(contains(error, kKept)) << error;
            EXPECT_TRUE(bytes(path("p.txt")) == old);
            EXPECT_EQ(fs::hard_link_count(path("p.txt")), 2u);
            EXPECT_EQ(names(), (std::vector<std::string>{"outro.txt", "p.txt"}));
        }
    }
}

// ------------------------------------------------------------ kills and saves at once

// What a stopped save may leave: the old project, the new one, or a copy of
// the old one, byte for byte, that CopiesLeftBySaves names (and the next
// "Abrir" with it).
void expect_old_new_or_copy(const std::string& file, const std::string& old,
                            const std::string& now) {
    const std::string held = ReadBytes(file);
    const auto copies = CopiesLeftBySaves(file);
    for (const std::string& c : copies) // never a part of one
        EXPECT_TRUE(ReadBytes(c) == old) << c;
    EXPECT_TRUE(held == old || held == now || !copies.empty())
        << held.size() << " bytes, old " << old.size() << ", new " << now.size();
}

// The names of a folder but the copies and new files that saves left.
std::vector<std::string> without_saves_files(const std::vector<std::string>& names) {
    std::vector<std::string> rest;
    for (const std::string& n : names)
        if (!contains(n, ".tessaron-")) rest.push_back(n);
    return rest;
}

// A save stopped at each of its calls (the child process that saves is
// killed by the test's hook at that call) and at random moments (killed from
// the test), in place and replacing: the file holds the old project, the new
// one, or a copy of the old one stands where CopiesLeftBySaves says; the next
// save works, and whatever new file a stopped one left goes.
TEST_F(Saving, KilledSaveLeavesTheOldProjectTheNewOneOrACopy) {
    const std::string old = joined(project(30000, "1"));
    const auto lines = project(40000);
    const std::string now = joined(lines);
    const std::string target = path("p.txt");
    for (const bool in_place : {true, false}) {
        SCOPED_TRACE(in_place ? "in place" : "replacing");
        auto prepare = [&] {
            fresh();
            fs::remove_all(fs::path(cache) / "tessaron");
            put(target, old);
            if (in_place) fs::create_hard_link(target, path("outro.txt"));
        };
        auto check = [&](const std::vector<std::string>& before) {
            expect_old_new_or_copy(target, old, now);
            EXPECT_EQ(without_saves_files(names()), before);
            EXPECT_EQ(save(target, lines), "");
            EXPECT_TRUE(bytes(target) == now);
            // Only copies, which are the user's to drop, and a new file that
            // was stopped in the last moment, all of it written and open as
            // the old file was: no save takes a file open to others for its
            // own.
            for (const std::string& n : names()) {
                if (!contains(n, ".tessaron-") || contains(n, ".tessaron-antes-")) continue;
                struct stat st {};
                ASSERT_EQ(stat(path(n).c_str(), &st), 0);
                EXPECT_NE(st.st_mode & 077, 0u) << n << " is private: a save's own that stayed";
                EXPECT_TRUE(bytes(path(n)) == now) << n;
            }
        };
        std::vector<std::string> names_before;
        KillAtEachCall(
            [&] {
                prepare();
                names_before = names();
            },
            [&] { return save(target, lines); },
            [&](int status) {
                EXPECT_TRUE(WIFSIGNALED(status));
                check(names_before);
            });
        // From outside, at any moment of a save: how long one takes is
        // measured first.
        prepare();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(save(target, lines), "");
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        std::mt19937 random(2026);
        for (int i = 0; i < 40; ++i) {
            prepare();
            const auto before = names();
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                (void)save(target, lines);
                _exit(0);
            }
            usleep(useconds_t(random() % uint64_t(took + took / 4 + 1)));
            kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            check(before);
        }
    }
}

// Two saves of one file at once, again and again, in place and replacing:
// each of them works (a save in place waits for the other), and the file
// always ends as one of the two projects, never a mix; nothing is left
// beside it.
TEST_F(Saving, TwoSavesAtOnceNeverMix) {
    const auto a = project(6000, "1");
    const auto b = project(5000, "22");
    const std::string target = path("p.txt");
    for (const bool in_place : {true, false}) {
        SCOPED_TRACE(in_place ? "in place" : "replacing");
        fresh();
        put(target, "antigo\r\n");
        if (in_place) fs::create_hard_link(target, path("outro.txt"));
        const auto before = names();
        std::vector<pid_t> children;
        for (const auto* lines : {&a, &b}) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // After each save the file, read under a shared lock (which
                // a save in place excludes), is one of the two projects.
                // Each save dwells at its syncs, where the other one would
                // get in between its writes but for the lock.
                SetFileCallFaultForTesting([](FileCall call, const std::string&) {
                    if (call == FileCall::Sync) usleep(5000);
                    return 0;
                });
                int failed = 0, mixed = 0;
                for (int i = 0; i < 25; ++i) {
                    failed += !save(target, *lines).empty();
                    const int fd = open(target.c_str(), O_RDONLY);
                    flock(fd, LOCK_SH);
                    std::string held(1 << 20, '\0');
                    const ssize_t n = read(fd, held.data(), held.size());
                    held.resize(size_t(std::max<ssize_t>(n, 0)));
                    close(fd);
                    mixed += held != joined(a) && held != joined(b);
                }
                _exit(std::min(failed + 100 * (mixed > 0), 200));
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed, and 100 for mixed files";
        }
        const std::string held = bytes(target);
        EXPECT_TRUE(held == joined(a) || held == joined(b)) << held.size() << " bytes";
        EXPECT_EQ(names(), before);
        EXPECT_TRUE(CopiesLeftBySaves(target).empty());
        if (in_place) {
            EXPECT_TRUE(bytes(path("outro.txt")) == held);
        }
    }
}

// ------------------------------------------------------------ disks

// A real small disk, the folder closed to new files for an ordinary user: the
// save goes in place with its copy in the user's cache, and a project too
// large for what is left leaves the old one whole; one that fits is written.
TEST_F(Saving, SmallDiskAndAFolderThatTakesNoNewFile) {
    if (!can_be_other_users(path("sonda"))) GTEST_SKIP() << "needs root over other users' ids";
    const fs::path disk = dir / "disco";
    if (!small_disk(disk, "256k")) GTEST_SKIP() << "no tmpfs can be mounted here";
    const fs::path folder = disk / "projetos";
    fs::create_directory(folder);
    const std::string file = (folder / "p.txt").string();
    const std::string old = joined(project(1500, "1"));
    put(file, old);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    fill(disk, 8192);

    auto saved_as_nobody = [&](const std::vector<std::string>& lines) {
        return as_user(65534, 65534, {}, [&] { return save(file, lines).empty() ? 0 : 1; });
    };
    const auto larger = project(4000);
    ASSERT_GE(joined(larger).size(), old.size() + 16384);
    EXPECT_EQ(saved_as_nobody(larger), 1);
    EXPECT_TRUE(bytes(file) == old);
    EXPECT_EQ(names(folder), std::vector<std::string>{"p.txt"});

    // As root the folder takes the new file, which the disk cannot hold
    // either: the save fails, and does not go in place.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_TRUE(contains(save(file, larger), kKept));
    EXPECT_TRUE(bytes(file) == old);
    EXPECT_EQ(names(folder), std::vector<std::string>{"p.txt"});

    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const auto smaller = project(1200);
    EXPECT_EQ(saved_as_nobody(smaller), 0);
    EXPECT_TRUE(bytes(file) == joined(smaller));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

// Runs a shell command; true when it exits 0.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A nearly full copy-on-write disk (btrfs, where an overwrite needs room as a
// new file does), at many fill levels, saving a larger and a smaller project,
// replacing and in place: the file afterwards is the old project or the new
// one byte for byte, or, in place, a copy of the old one stands where the
// error says; the error says "could not be put back" only when the file is
// not the old one, and a save that replaces never goes in place. A save in
// place with no room for the new bytes leaves the file untouched: it looks
// at the room before the first write.
TEST_F(Saving, NearlyFullCopyOnWriteDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a disk image";
    if (!run("command -v mkfs.btrfs")) GTEST_SKIP() << "no mkfs.btrfs (btrfs-progs)";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        GTEST_SKIP() << "no mount namespace";
    const fs::path image = dir / "disco.img";
    const fs::path disk = dir / "disco";
    fs::create_directory(disk);
    { std::ofstream f(image, std::ios::binary); }
    fs::resize_file(image, 64 << 20);
    if (!run("mkfs.btrfs -q -f --mixed " + image.string()) ||
        !run("mount -o loop " + image.string() + " " + disk.string()))
        GTEST_SKIP() << "no btrfs image can be mounted here";
    mounted = disk.string();
    const fs::path folder = disk / "projetos";
    const std::string file = (folder / "p.txt").string();
    const std::string old = joined(project(1500, "1"));
    // The disk is filled once but for some MiB. At each level a file of the
    // room the level asks for is written, the rest filled, and that file
    // removed: a full btrfs still removes files, though it cuts none.
    const int at_disk = open(disk.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at_disk, 0);
    auto write_up_to = [](const fs::path& p, long long size) {
        const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string block(4096, 'x');
        for (long long done = 0; fd >= 0 && done < size; done += 4096)
            if (write(fd, block.data(), size_t(std::min<long long>(4096, size - done))) <= 0) break;
        if (fd >= 0) close(fd);
    };
    struct statvfs st {};
    ASSERT_EQ(fstatvfs(at_disk, &st), 0);
    write_up_to(disk / "cheio", (long long)st.f_bavail * (long long)st.f_frsize - (6LL << 20));
    // A few levels from no room to more than a new file takes next to what
    // the disk keeps for itself; a sweep of TESSARON_FILL_LEVELS levels up to
    // 4 MiB when set (each costs some 0.7 s: a btrfs near full writes slowly).
    std::vector<long long> rooms = {0, 128 << 10, 512 << 10, 1 << 20, 2 << 20, 4 << 20};
    if (const char* n = std::getenv("TESSARON_FILL_LEVELS"); n && std::atoi(n) > 1) {
        rooms.clear();
        for (int i = 0, count = std::atoi(n); i < count; ++i)
            rooms.push_back((4LL << 20) * i / (count - 1));
    }
    int kept = 0, saved = 0, replaced = 0, torn = 0, in_place_saves = 0;
    for (const bool in_place : {false, true}) {
        for (const int rows : {4000, 600}) {
            const auto lines = project(rows);
            const std::string now = joined(lines);
            for (const long long room : rooms) {
                SCOPED_TRACE(::testing::Message() << (in_place ? "in place, " : "replacing, ")
                                                  << rows << " rows, " << room << " bytes free");
                fs::remove(disk / "pad");
                fs::remove_all(folder);
                syncfs(at_disk);
                fs::create_directory(folder);
                put(file, old);
                if (in_place) fs::create_hard_link(file, folder / "outro.txt");
                write_up_to(disk / "sala", room);
                syncfs(at_disk);
                write_up_to(disk / "pad", 1LL << 40);
                syncfs(at_disk);
                fs::remove(disk / "sala");
                syncfs(at_disk);
                ASSERT_TRUE(bytes(file) == old);
                int writes_to_file = 0;
                SetFileCallFaultForTesting([&](FileCall call, const std::string& f) {
                    writes_to_file += call == FileCall::Write && f == file;
                    return 0;
                });
                const std::string message = save(file, lines);
                SetFileCallFaultForTesting(nullptr);
                const std::string held = bytes(file);
                in_place_saves += in_place;
                if (in_place && room == 0) {
                    // No room for the new bytes: the file is not touched at all.
                    EXPECT_EQ(writes_to_file, 0) << message;
                    EXPECT_TRUE(contains(message, std::strerror(ENOSPC))) << message;
                }
                if (message.empty()) {
                    ++saved;
                    replaced += !in_place;
                    EXPECT_TRUE(held == now);
                    continue;
                }
                const auto copies = CopiesLeftBySaves(file);
                if (held == old) {
                    ++kept;
                    EXPECT_TRUE(contains(message, kKept)) << message;
                    EXPECT_TRUE(copies.empty());
                    continue;
                }
                ++torn;
                EXPECT_TRUE(in_place) << "a replacing save touched the old file: " << message;
                EXPECT_TRUE(contains(message, kLost)) << message;
                ASSERT_EQ(copies.size(), 1u) << message;
                EXPECT_TRUE(contains(message, copies[0])) << message;
                EXPECT_TRUE(bytes(copies[0]) == old);
                for (const std::string& c : copies)
                    fs::remove(c);
            }
        }
    }
    close(at_disk);
    EXPECT_GT(kept, 0);
    EXPECT_GT(saved, 0);
    EXPECT_GT(replaced, 0);
    std::printf("btrfs sweep: %d saves kept the old project, %d saved the new one, %d of %d in "
                "place left a torn file\n",
                kept, saved, torn, in_place_saves);
}

// ------------------------------------------------------------ who may use the file

// Who may use the file after a save, as root: its owner, group, mode,
// attributes and other names stay, whoever saves it and wherever, and only
// the project's own file is in the folder afterwards.
TEST_F(Saving, FileKeepsItsOwnerGroupModeAttributesAndLinks) {
    if (!can_be_other_users(path("sonda"))) GTEST_SKIP() << "needs root over other users' ids";
    struct Case {
        const char* what;
        mode_t folder_mode;
        uid_t file_uid;
        gid_t file_gid;
        mode_t file_mode;
        uid_t saver; // 0: root
        std::vector<gid_t> groups;
        bool attribute, linked;
    };
    const Case cases[] = {
        {"root saves a user's file", 0755, 12345, 4242, 0640, 0, {}, true, false},
        {"a member of the file's group", 02775, 12345, 4242, 0664, 23456, {4242}, false, false},
        {"another user in a sticky folder", 01777, 12345, 12345, 0666, 23456, {}, false, false},
        {"the owner in a sticky folder", 01777, 23456, 23456, 0600, 23456, {}, true, false},
        {"a file with a second name", 0755, 0, 0, 0644, 0, {}, false, true},
    };
    const auto lines = project(2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / "pasta";
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(chown(folder.c_str(), 12345, 4242), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        const std::string file = (folder / "p.txt").string();
        put(file, "antigo\r\n");
        ASSERT_EQ(chown(file.c_str(), c.file_uid, c.file_gid), 0);
        ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
        const bool attribute =
            c.attribute && setxattr(file.c_str(), "user.projeto", "ponte", 5, 0) == 0;
        if (c.linked) fs::create_hard_link(file, folder / "outro.txt");
        const auto before = names(folder);

        int status = 0;
        if (c.saver == 0) {
            status = save(file, lines).empty() ? 0 : 1;
        } else {
            status = as_user(c.saver, c.saver, c.groups,
                             [&] { return save(file, lines).empty() ? 0 : 1; });
        }
        ASSERT_NE(status, -1) << "could not take the user";
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(bytes(file) == joined(lines));
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.file_uid);
        EXPECT_EQ(st.st_gid, c.file_gid);
        EXPECT_EQ(st.st_mode & 07777, c.file_mode);
        if (attribute) {
            char value[16] = {};
            EXPECT_EQ(getxattr(file.c_str(), "user.projeto", value, sizeof value), 5);
            EXPECT_STREQ(value, "ponte");
        }
        if (c.linked) {
            EXPECT_TRUE(bytes((folder / "outro.txt").string()) == joined(lines));
        }
        EXPECT_EQ(names(folder), before);
    }
}

// What any user may give a file of their own stays after a save, root or
// not: the mode, a group of the user's own, `user.` attributes, file flags
// (chattr +d, +A) and a second name. Parts the file system has no place for
// are skipped.
TEST_F(Saving, KeepsWhatAnyUserMayGiveAFile) {
    const std::string file = path("p.txt");
    std::vector<gid_t> groups(size_t(std::max(getgroups(0, nullptr), 0)));
    groups.resize(size_t(std::max(getgroups(int(groups.size()), groups.data()), 0)));
    gid_t other_group = getegid();
    for (const gid_t g : groups)
        if (g != getegid()) other_group = g;
    if (geteuid() == 0) other_group = 4242;
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "replacing");
        fresh();
        put(file, "antigo\r\n");
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        ASSERT_EQ(chown(file.c_str(), uid_t(-1), other_group), 0);
        const bool attribute = setxattr(file.c_str(), "user.projeto", "ponte", 5, 0) == 0;
        const int flags = flags_of(file);
        const int wanted = FS_NODUMP_FL | FS_NOATIME_FL;
        const bool flagged = flags >= 0 && set_flags(file, flags | wanted);
        if (linked) fs::create_hard_link(file, path("outro.txt"));
        const auto before = names();
        ASSERT_EQ(save(file, project(2000)), "");
        EXPECT_TRUE(bytes(file) == joined(project(2000)));
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_gid, other_group);
        if (attribute) {
            char value[16] = {};
            EXPECT_EQ(getxattr(file.c_str(), "user.projeto", value, sizeof value), 5);
        }
        if (flagged) {
            EXPECT_EQ(flags_of(file) & wanted, wanted);
        }
        if (linked) {
            EXPECT_EQ(fs::hard_link_count(file), 2u);
        }
        EXPECT_EQ(names(), before);
    }
}

// A folder that takes new files but lets none go (chattr +a): a save writes
// in place, with its copy in the cache, and leaves nothing in the folder; a
// new file is written as it is.
TEST_F(Saving, FolderThatLetsNoFileGo) {
    const std::string file = path("p.txt");
    put(file, "antigo\r\n");
    const int flags = flags_of(work);
    if (flags < 0 || !set_flags(work.string(), flags | FS_APPEND_FL))
        GTEST_SKIP() << "no append-only folders here (needs root and a file system with flags)";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(save(file, project(100 + i)), "");
    EXPECT_TRUE(bytes(file) == joined(project(102)));
    EXPECT_EQ(save(path("novo.txt"), project(5)), "");
    EXPECT_TRUE(bytes(path("novo.txt")) == joined(project(5)));
    EXPECT_EQ(names(), (std::vector<std::string>{"novo.txt", "p.txt"}));
    EXPECT_TRUE(cached().empty());
    set_flags(work.string(), flags);
}

// Files that others put under a save's names in a folder they share, saved
// over by the project's owner and by root, in a sticky folder and in one open
// to all, replacing and in place: none is removed, changed or named as a copy
// of the project, whoever made it, unless it is a save's own as a save makes
// it (regular, of one name, the saver's or the project's owner's, private),
// which the clean-up removes (an unfinished file) or "Abrir" names (a copy).
TEST_F(Saving, PlantedNamesAreLeftAloneAndNeverNamed) {
    if (!can_be_other_users(path("sonda"))) GTEST_SKIP() << "needs root over other users' ids";
    constexpr uid_t kOwner = 12345, kPlanter = 23456;
    struct Planted {
        const char* name;
        uid_t uid;
        mode_t mode;
        const char* linked_to; // a second name of a file of the same user, or null
        bool own;              // a save's own: removed when unfinished, named when a copy
    };
    const Planted planted[] = {
        {".p.txt.tessaron-aaaaaaaa.tmp", kPlanter, 0644, nullptr, false},
        {".p.txt.tessaron-bbbbbbbb.tmp", kPlanter, 0600, nullptr, false},
        {".p.txt.tessaron-cccccccc.tmp", kPlanter, 0600, "do-outro.txt", false},
        {".p.txt.tessaron1.tmp", kPlanter, 0600, nullptr, false},
        {".p.txt.tessaron-antes-dddddddd.txt", kPlanter, 0644, nullptr, false},
        {".p.txt.tessaron-antes-eeeeeeee.txt", kPlanter, 0600, nullptr, false},
        {".p.txt.tessaron-antes-ffffffff.txt", kPlanter, 0600, "do-outro.txt", false},
        // The project's owner's, but not as a save makes its files.
        {".p.txt.tessaron-gggggggg.tmp", kOwner, 0644, nullptr, false},
        {".p.txt.tessaron-antes-hhhhhhhh.txt", kOwner, 0600, "do-dono.txt", false},
        {".p.txt.tessaron-antes-iiiiiiii.txt", kOwner, 0640, nullptr, false},
        // What stopped saves of the owner leave.
        {".p.txt.tessaron-jjjjjjjj.tmp", kOwner, 0600, nullptr, true},
        {".p.txt.tessaron2.tmp", kOwner, 0600, nullptr, true},
        {".p.txt.tessaron-antes-kkkkkkkk.txt", kOwner, 0600, nullptr, true},
    };
    const std::string old = joined(project(300, "1"));
    const auto lines = project(2000);
    for (const mode_t folder_mode : {mode_t(01777), mode_t(0777)}) {
        for (const uid_t saver : {kOwner, uid_t(0)}) {
            for (const bool in_place : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << (folder_mode == 01777 ? "sticky folder" : "folder open to all")
                             << ", saved by " << (saver == 0 ? "root" : "the owner")
                             << (in_place ? ", in place" : ", replacing"));
                const fs::path folder = dir / "comum";
                fs::remove_all(folder);
                fs::create_directory(folder);
                ASSERT_EQ(chmod(folder.c_str(), folder_mode), 0);
                const std::string file = (folder / "p.txt").string();
                auto make = [&](const std::string& name, uid_t uid, mode_t mode,
                                const std::string& content) {
                    const std::string p = (folder / name).string();
                    put(p, content);
                    ASSERT_EQ(chown(p.c_str(), uid, uid), 0);
                    ASSERT_EQ(chmod(p.c_str(), mode), 0);
                };
                make("p.txt", kOwner, 0644, old);
                if (in_place) fs::create_hard_link(file, folder / "outro.txt");
                make("do-outro.txt", kPlanter, 0600, "outro projeto\r\n");
                make("do-dono.txt", kOwner, 0600, old);
                std::map<std::string, std::pair<ino_t, std::string>> before;
                std::vector<std::string> named;
                for (const Planted& p : planted) {
                    const fs::path at = folder / p.name;
                    if (p.linked_to) {
                        fs::create_hard_link(folder / p.linked_to, at);
                    } else {
                        make(p.name, p.uid, p.mode, p.own ? old : "outro projeto\r\n");
                    }
                    struct stat st {};
                    ASSERT_EQ(lstat(at.c_str(), &st), 0);
                    before[p.name] = {st.st_ino, bytes(at.string())};
                    if (p.own && contains(p.name, "-antes-")) named.push_back(at.string());
                }

                // As the saver: the save, and the copies "Abrir" names.
                auto as_saver = [&] {
                    const bool saved = save(file, lines).empty();
                    const bool right_copies = CopiesLeftBySaves(file) == named;
                    return (saved ? 0 : 1) | (right_copies ? 0 : 2);
                };
                const int status = saver == 0 ? as_saver() : as_user(saver, saver, {}, as_saver);
                ASSERT_NE(status, -1) << "could not take the user";
                EXPECT_EQ(status & 1, 0) << "the save failed";
                EXPECT_EQ(status & 2, 0) << "the copies named are not the owner's stopped save's";
                EXPECT_TRUE(bytes(file) == joined(lines));
                for (const Planted& p : planted) {
                    const fs::path at = folder / p.name;
                    struct stat st {};
                    const bool there = lstat(at.c_str(), &st) == 0;
                    if (p.own && !contains(p.name, "-antes-")) {
                        EXPECT_FALSE(there) << p.name << ": a stopped save's file that stayed";
                        continue;
                    }
                    ASSERT_TRUE(there) << p.name << " was removed";
                    EXPECT_EQ(st.st_ino, before[p.name].first) << p.name;
                    EXPECT_TRUE(bytes(at.string()) == before[p.name].second) << p.name;
                }
            }
        }
    }
}

// A user whom the old file's access list shuts out (user:nobody:---, the
// mode open to all) tries to open the new file at every step of a save, as
// it takes the old file's identity and after: never can. The new file ends
// with the old one's mode, list and attributes.
TEST_F(Saving, UserTheOldFileShutsOutNeverOpensTheNewOne) {
    if (!can_be_other_users(path("sonda"))) GTEST_SKIP() << "needs root over other users' ids";
    const std::string file = path("p.txt");
    put(file, joined(project(300, "1")));
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // An access list as the kernel takes it: the owner rw, nobody (65534)
    // nothing, the group, the mask and the others r.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    struct {
        uint32_t version = 2;
        Entry entries[5] = {{0x01, 6, uint32_t(-1)},
                            {0x02, 0, 65534},
                            {0x04, 4, uint32_t(-1)},
                            {0x10, 4, uint32_t(-1)},
                            {0x20, 4, uint32_t(-1)}};
    } acl;
    static_assert(sizeof acl == 4 + 5 * 8);
    if (setxattr(file.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) != 0)
        GTEST_SKIP() << "no access lists on this file system";
    ASSERT_EQ(setxattr(file.c_str(), "user.projeto", "ponte", 5, 0), 0);
    auto nobody_opens = [&](const std::string& p) {
        return as_user(65534, 65534, {}, [&] {
                   const int fd = open(p.c_str(), O_RDONLY);
                   if (fd >= 0) close(fd);
                   return fd >= 0 ? 1 : 0;
               }) == 1;
    };
    ASSERT_FALSE(nobody_opens(file)) << "the list does not shut nobody out";
    ASSERT_TRUE(nobody_opens(path("."))) << "nobody cannot reach the folder";

    int steps = 0, opened = 0;
    SetFileCallFaultForTesting([&](FileCall, const std::string&) {
        for (const std::string& n : names()) {
            if (!contains(n, ".tessaron-")) continue;
            ++steps;
            if (nobody_opens(path(n))) ++opened;
        }
        return 0;
    });
    EXPECT_EQ(save(file, project(2000)), "");
    SetFileCallFaultForTesting(nullptr);
    EXPECT_GE(steps, 5) << "the steps of the new file were not seen";
    EXPECT_EQ(opened, 0) << "of " << steps << " steps";
    EXPECT_TRUE(bytes(file) == joined(project(2000)));
    EXPECT_FALSE(nobody_opens(file));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    std::string list(256, '\0');
    const ssize_t n = getxattr(file.c_str(), "system.posix_acl_access", list.data(), list.size());
    ASSERT_GT(n, 0);
    list.resize(size_t(n));
    EXPECT_EQ(list, std::string(reinterpret_cast<const char*>(&acl), sizeof acl));
    char value[16] = {};
    EXPECT_EQ(getxattr(file.c_str(), "user.projeto", value, sizeof value), 5);
    EXPECT_EQ(names(), std::vector<std::string>{"p.txt"});
}

// A cache folder that cannot take the copy of a save in place whose own
// folder takes none: the error names the cache folder and what is wrong
// with it, and the file is left as it was.
TEST_F(Saving, CacheFolderThatCannotBeUsedIsNamed) {
    const std::string file = path("p.txt");
    const std::string tessaron = cache + "/tessaron";
    struct Case {
        const char* what;
        std::function<bool()> make; // false: not on this machine
        const char* reason;
    };
    const Case cases[] = {
        {"a link to a folder of the user's",
         [&] {
             fs::create_directories(cache + "/outra");
             fs::create_directory_symlink(cache + "/outra", tessaron);
             return true;
         },
         "is a symbolic link"},
        {"a file",
         [&] {
             fs::create_directories(cache);
             put(tessaron, "");
             return true;
         },
         "is not a folder"},
        {"another user's folder",
         [&] {
             fs::create_directories(tessaron);
             return can_be_other_users(path("sonda")) && chown(tessaron.c_str(), 12345, 12345) == 0;
         },
         "belongs to another user"},
    };
    const std::string old = joined(project(300, "1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        fs::remove_all(cache);
        if (!c.make()) continue;
        put(file, old);
        fs::create_hard_link(file, path("outro.txt"));
        // The file's own folder takes no copy.
        SetFileCallFaultForTesting([&](FileCall call, const std::string& f) {
            return call == FileCall::Open && contains(f, ".tessaron-") ? EACCES : 0;
        });
        const std::string message = save(file, project(2000));
        SetFileCallFaultForTesting(nullptr);
        EXPECT_TRUE(contains(message, "the cache folder \"" + tessaron + "\" " + c.reason))
            << message;
        EXPECT_TRUE(contains(message, kKept)) << message;
        EXPECT_TRUE(bytes(file) == old);
        EXPECT_EQ(names(), (std::vector<std::string>{"outro.txt", "p.txt"}));
    }
}

// ------------------------------------------------------------ names and kinds of file

// A folder that takes the new file but refuses the rename (a file mounted on
// its own, a sticky folder): the save goes in place instead; a read of the new
// file that fails then reports its own reason.
TEST_F(Saving, RenameRefusedWritesInPlace) {
    for (const int refusal : {EPERM, EBUSY}) {
        put(path("p.txt"), "antigo\r\n");
        SetFileCallFaultForTesting([&](FileCall call, const std::string& file) {
            return call == FileCall::Rename && file == path("p.txt") ? refusal : 0;
        });
        EXPECT_EQ(save(path("p.txt"), project(3000)), "");
        SetFileCallFaultForTesting(nullptr);
        EXPECT_TRUE(bytes(path("p.txt")) == joined(project(3000)));
        EXPECT_EQ(names(), std::vector<std::string>{"p.txt"});
    }
    put(path("p.txt"), "antigo\r\n");
    SetFileCallFaultForTesting([&](FileCall call, const std::string& file) {
        if (call == FileCall::Rename && file == path("p.txt")) return EPERM;
        return call == FileCall::Read ? EIO : 0;
    });
    const std::string error = save(path("p.txt"), project(3000));
    SetFileCallFaultForTesting(nullptr);
    EXPECT_TRUE(contains(error, "Cannot read from file")) << error;
    EXPECT_TRUE(contains(error, std::strerror(EIO))) << error;
    EXPECT_FALSE(contains(error, std::strerror(EPERM))) << error;
    EXPECT_TRUE(contains(error, kKept)) << error;
    EXPECT_EQ(bytes(path("p.txt")), "antigo\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"p.txt"});
}

// The names: a long one saves, a link that loops is an error and no new
// file, as is a loop in a folder of the path, and what a stopped save left
// beside the file goes at the next save, under this version's names and an
// earlier one's.
TEST_F(Saving, NamesTheFolderTakes) {
    const std::string long_name = std::string(250, 'p') + ".txt";
    put(path(long_name), "antigo\r\n");
    EXPECT_EQ(save(path(long_name), project(10)), "");
    EXPECT_EQ(bytes(path(long_name)), joined(project(10)));
    EXPECT_EQ(names(), std::vector<std::string>{long_name});
    fs::remove(path(long_name));

    fs::create_symlink("b.txt", path("a.txt"));
    fs::create_symlink("a.txt", path("b.txt"));
    std::string error = save(path("a.txt"), project(10));
    EXPECT_TRUE(contains(error, std::strerror(ELOOP))) << error;
    EXPECT_TRUE(fs::is_symlink(path("a.txt")));
    fs::create_symlink("laco", path("laco"));
    error = save(path("laco") + "/p.txt", project(10));
    EXPECT_TRUE(contains(error, std::strerror(ELOOP))) << error;
    EXPECT_TRUE(contains(error, kNotWritten)) << error;
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt", "laco"}));
    fresh();

    for (const std::string& name : {std::string("projeto.txt"), long_name}) {
        SCOPED_TRACE(name.size());
        put(path(name), "antigo\r\n");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TextFile f;
            f.AssignFile(path(name));
            f.Replace();
            for (const std::string& l : project(3000))
                f.WriteLn(l);
            _exit(0); // no close, no destructor: as if the process were killed
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(names().size(), 2u) << "the stopped save's file";
        // And what an earlier version named its file, private as a save makes it.
        for (const char* mark : {".tessaron.tmp", ".tessaron3.tmp"}) {
            if (name.size() >= 200) continue;
            put(path("." + name + mark), "velho");
            ASSERT_EQ(chmod(path("." + name + mark).c_str(), 0600), 0);
        }
        EXPECT_EQ(save(path(name), project(5)), "");
        EXPECT_EQ(names(), std::vector<std::string>{name});
        fs::remove(path(name));
    }
}

// A pipe with no reader refuses at once instead of holding the window; one
// with a reader gets the lines.
TEST_F(Saving, PipeWithoutReader) {
    const std::string fifo = path("canal.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(30); // a save that blocks ends the test program
    const std::string error = save(fifo, project(10));
    EXPECT_TRUE(contains(error, fifo)) << error;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        close(ends[0]);
        const std::string got = ReadBytes(fifo);
        _exit(got == joined(project(3000)) ? 0 : 1);
    }
    close(ends[1]);
    close(ends[0]);
    // The reader opens when it is scheduled: until then the pipe refuses.
    std::string message = "?";
    for (int i = 0; i < 500 && !message.empty(); ++i) {
        message = save(fifo, project(3000));
        if (!message.empty()) usleep(10000);
    }
    EXPECT_EQ(message, "");
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    alarm(0);
    EXPECT_EQ(names(), std::vector<std::string>{"canal.txt"});
}

// A writer dropped without CloseFile, as when an error ends the writing: a
// file written directly gets the lines it took; one saved keeps its old bytes.
TEST_F(Saving, WriterDroppedUnclosed) {
    {
        TextFile f;
        f.AssignFile(path("Parâmetros Nodais.txt"));
        f.Rewrite();
        f.WriteLn("Nó 1");
        f.WriteLn("Nó 2");
    }
    EXPECT_EQ(bytes(path("Parâmetros Nodais.txt")), "Nó 1\r\nNó 2\r\n");
    put(path("p.txt"), "antigo\r\n");
    fs::create_hard_link(path("p.txt"), path("outro.txt"));
    for (const char* name : {"p.txt", "novo.txt"}) {
        TextFile f;
        f.AssignFile(path(name));
        f.Replace();
        f.WriteLn("meio");
    }
    EXPECT_EQ(bytes(path("p.txt")), "antigo\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"Parâmetros Nodais.txt", "outro.txt", "p.txt"}));
}

// ------------------------------------------------------------ names that others change

// Another user, in a process of its own that does `act` each time it is asked
// and answers with what it returned (0..255); the process ends with the object.
class OtherUser {
  public:
    OtherUser(uid_t uid, std::function<int()> act) {
        int ask[2], answer[2];
        if (pipe(ask) != 0 || pipe(answer) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ask[1]);
            close(answer[0]);
            if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(100);
            char c = 0;
            while (read(ask[0], &c, 1) == 1) {
                const char r = char(act());
                if (write(answer[1], &r, 1) != 1) break;
            }
            _exit(0);
        }
        close(ask[0]);
        close(answer[1]);
        to_ = ask[1];
        from_ = answer[0];
    }
    ~OtherUser() {
        if (pid_ <= 0) return;
        close(to_);
        close(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    // What the act gave, or -1 when the process is gone.
    int ask() const {
        char c = 0;
        if (pid_ <= 0 || write(to_, "?", 1) != 1 || read(from_, &c, 1) != 1) return -1;
        return static_cast<unsigned char>(c);
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

// A file of `uid`'s own, private in a folder of its own (0700): what no one
// else may read or write.
std::string private_file(const fs::path& folder, uid_t uid, const std::string& content) {
    fs::create_directories(folder);
    const std::string file = (folder / "notas.txt").string();
    WriteBytes(file, content);
    EXPECT_EQ(chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(chown(file.c_str(), uid, uid), 0);
    EXPECT_EQ(chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(chown(folder.c_str(), uid, uid), 0);
    return file;
}

// A save goes through a symbolic link only where the link is the saving
// user's or root's: root saving through the owner's link, in the owner's
// folder and in a sticky one, to a root-only file and to a device; a user
// through another user's link in a folder open to all, and "Salvar como" of a
// name another user planted in a sticky folder. Each is refused with a box
// that names the link and its owner, the file the link leads to and the
// link stay as they were, and nothing is left in the folder.
TEST_F(Saving, LinkOfAnotherUserIsNotFollowed) {
    if (!can_be_other_users(path("sonda"))) GTEST_SKIP() << "needs root over other users' ids";
    constexpr uid_t kOwner = 12345, kOther = 23456;
    const std::string secret = private_file(dir / "raiz", 0, "de root\r\n");
    const std::string notes = private_file(dir / "casa", kOwner, "notas do dono\r\n");
    // A block device of a number no driver takes (local use): opening it fails.
    const std::string device = (dir / "dispositivo").string();
    const bool have_device = mknod(device.c_str(), S_IFBLK | 0666, makedev(240, 77)) == 0;
    struct Case {
        const char* what;
        mode_t folder_mode;
        uid_t folder_uid, link_uid, saver;
        const std::string* leads_to;
        const char* name;
    };
    const Case cases[] = {
        {"root, the owner's link to a root-only file", 0755, kOwner, kOwner, 0, &secret, "p.txt"},
        {"root, the owner's link in a sticky folder", 01777, 0, kOwner, 0, &secret, "p.txt"},
        {"root, the owner's link to a device", 0755, kOwner, kOwner, 0, &device, "p.txt"},
        {"the owner, another's link in a folder open to all", 0777, 0, kOther, kOwner, &notes,
         "p.txt"},
        {"the owner saves as a name another planted in a sticky folder", 01777, 0, kOther, kOwner,
         &notes, "novo.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.leads_to == &device && !have_device) continue;
        const fs::path folder = dir / "comum";
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(chown(folder.c_str(), c.folder_uid, c.folder_uid), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        const std::string link = (folder / c.name).string();
        fs::create_symlink(*c.leads_to, link);
        ASSERT_EQ(lchown(link.c_str(), c.link_uid, c.link_uid), 0);
        const std::string before = bytes(*c.leads_to);
        std::string message;
        if (c.saver == 0) {
            message = save(link, project(200));
        } else {
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            const int status = as_user(c.saver, c.saver, {}, [&] {
                const std::string m = save(link, project(200));
                return write(ends[1], m.data(), m.size()) == ssize_t(m.size()) ? 0 : 1;
            });
            close(ends[1]);
            ASSERT_EQ(status, 0);
            char buf[4096];
            for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;)
                message.append(buf, size_t(n));
            close(ends[0]);
        }
        EXPECT_TRUE(contains(message, "symbolic link \"" + link + "\"")) << message;
        EXPECT_TRUE(contains(message, "user " + std::to_string(c.link_uid))) << message;
        EXPECT_TRUE(contains(message, kNotWritten)) << message;
        if (c.leads_to != &device) {
            EXPECT_EQ(bytes(*c.leads_to), before);
        }
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(names(folder), std::vector<std::string>{c.name});
    }
}

// The user's own links are followed as before, relative, chained or
// dangling: the file they end on takes the project and the links stay; but
// one that ends on anything but a regular file (a pipe, a folder, a device)
// is refused with a box naming it, and nothing is written anywhere.
TEST_F(Saving, OwnLinksAreFollowedToRegularFilesOnly) {
    const auto lines = project(300);
    put(path("a.txt"), "antigo\r\n");
    fs::create_symlink("a.txt", path("b.txt"));
    fs::create_symlink(path("b.txt"), path("c.txt"));
    fs::create_symlink("nada.txt", path("d.txt"));
    for (const char* link : {"b.txt", "c.txt", "d.txt"}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(save(path(link), lines), "");
        EXPECT_TRUE(fs::is_symlink(path(link)));
    }
    EXPECT_TRUE(bytes(path("a.txt")) == joined(lines));
    EXPECT_TRUE(bytes(path("nada.txt")) == joined(lines));
    ASSERT_EQ(mkfifo(path("canal").c_str(), 0600), 0);
    fs::create_directory(path("pasta"));
    const struct {
        const char* link;
        std::string to;
        const char* kind;
    } refused[] = {
        {"e.txt", path("canal"), "a pipe"},
        {"f.txt", path("pasta"), "a folder"},
        {"g.txt", "/dev/null", "a device"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.link);
        fs::create_symlink(r.to, path(r.link));
        alarm(30); // a save that blocks on the pipe ends the test program
        const std::string message = save(path(r.link), lines);
        alarm(0);
        EXPECT_TRUE(contains(message, "symbolic link \"" + path(r.link) + "\" leads to " + r.kind))
            << message;
        EXPECT_TRUE(contains(message, kNotWritten)) << message;
        EXPECT_TRUE(fs::is_symlink(path(r.link)));
    }
    EXPECT_TRUE(fs::is_empty(path("pasta")));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "canal", "d.txt",
                                                 "e.txt", "f.txt", "g.txt", "nada.txt", "pasta"}));
}

// Root saving the owner's project in a sticky folder: the owner, told at the
// moment before the rename (the step of the save that the test holds), tries
// to put under the new file's name a link to a root-only file, a hard link to
// his own notes or a pipe. He cannot: the new file is no one's but root's
// until it has taken the old one's place, and then it is the owner's, with
// the old mode, holding the project. In his own folder he may change any
// name; when he puts such a thing under the project's name after the rename,
// the save says that the name holds another file.
TEST_F(Saving, NewFileIsNotSwappedBeforeTheRenameAndTheNameIsCheckedAfter) {
    if (!can_be_other_users(path("sonda"))) GTEST_SKIP() << "needs root over other users' ids";
    constexpr uid_t kOwner = 12345;
    const std::string secret = private_file(dir / "raiz", 0, "de root\r\n");
    const std::string notes = private_file(dir / "casa", kOwner, "notas do dono\r\n");
    const fs::path folder = dir / "comum";
    const std::string file = (folder / "p.txt").string();
    enum Thing { Link, HardLink, Pipe };
    // Puts `thing` under the name `at` in the folder; 1 when it is there.
    const auto plant = [&](Thing thing, const std::string& at) {
        const std::string made = (folder / "x").string();
        const bool ok = thing == Link       ? symlink(secret.c_str(), made.c_str()) == 0
                        : thing == HardLink ? link(notes.c_str(), made.c_str()) == 0
                                            : mkfifo(made.c_str(), 0666) == 0;
        if (!ok) return 0;
        if (rename(made.c_str(), at.c_str()) == 0) return 1;
        unlink(made.c_str());
        return 0;
    };
    for (const bool own_folder : {false, true}) {
        for (const Thing thing : {Link, HardLink, Pipe}) {
            SCOPED_TRACE(::testing::Message()
                         << (own_folder ? "the owner's folder, after the rename"
                                        : "a sticky folder, before the rename")
                         << ", "
                         << (thing == Link       ? "a link"
                             : thing == HardLink ? "a hard link"
                                                 : "a pipe"));
            fs::remove_all(folder);
            fs::create_directory(folder);
            ASSERT_EQ(chown(folder.c_str(), own_folder ? kOwner : 0, own_folder ? kOwner : 0), 0);
            ASSERT_EQ(chmod(folder.c_str(), own_folder ? 0755 : 01777), 0);
            put(file, joined(project(100, "1")));
            ASSERT_EQ(chown(file.c_str(), kOwner, kOwner), 0);
            ASSERT_EQ(chmod(file.c_str(), 0644), 0);
            // Before the rename: the new file, whatever its name. After it: the project's name.
            OtherUser owner(kOwner, [&] {
                if (own_folder) return plant(thing, file);
                int planted = 0;
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(folder, ec)) {
                    const std::string n = e.path().filename().string();
                    if (contains(n, ".tessaron-") && !fs::is_symlink(e.path()))
                        planted += plant(thing, e.path().string());
                }
                return planted;
            });
            int swaps = -1;
            SetFileCallFaultForTesting([&](FileCall call, const std::string& f) {
                const bool moment = own_folder ? call == FileCall::Sync && f == folder.string()
                                               : call == FileCall::Rename && f == file;
                if (moment && swaps < 0) swaps = owner.ask();
                return 0;
            });
            const std::string message = save(file, project(2000));
            SetFileCallFaultForTesting(nullptr);
            EXPECT_EQ(bytes(secret), "de root\r\n");
            EXPECT_EQ(bytes(notes), "notas do dono\r\n");
            struct stat st {};
            ASSERT_EQ(lstat(file.c_str(), &st), 0);
            if (own_folder) {
                EXPECT_EQ(swaps, 1) << "the owner could not change his own folder";
                EXPECT_TRUE(contains(message, "the name now holds another file")) << message;
                continue;
            }
            EXPECT_EQ(swaps, 0) << "the owner swapped root's new file";
            EXPECT_EQ(message, "");
            ASSERT_TRUE(S_ISREG(st.st_mode)); // a pipe would hold the read below
            EXPECT_EQ(st.st_nlink, 1u);
            EXPECT_EQ(st.st_uid, kOwner);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
            EXPECT_TRUE(bytes(file) == joined(project(2000)));
            EXPECT_EQ(names(folder), std::vector<std::string>{"p.txt"});
        }
    }
}

// Root saving another user's project, killed at each of its calls: the
// project is the old one or the new one, the owner's with its mode, which
// the owner can read; the next save works and leaves nothing else beside it.
TEST_F(Saving, KilledSaveOfAnotherUsersFileLeavesItHis) {
    if (!can_be_other_users(path("sonda"))) GTEST_SKIP() << "needs root over other users' ids";
    constexpr uid_t kOwner = 12345;
    const std::string file = path("p.txt");
    const std::string old = joined(project(300, "1"));
    const auto lines = project(3000);
    for (const mode_t folder_mode : {mode_t(01777), mode_t(0755)}) {
        SCOPED_TRACE(folder_mode == 01777 ? "sticky folder" : "the owner's folder");
        const auto prepare = [&] {
            fresh();
            ASSERT_EQ(chown(work.c_str(), folder_mode == 01777 ? 0 : kOwner, 0), 0);
            ASSERT_EQ(chmod(work.c_str(), folder_mode), 0);
            put(file, old);
            ASSERT_EQ(chown(file.c_str(), kOwner, kOwner), 0);
            ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        };
        KillAtEachCall(
            prepare, [&] { return save(file, lines); },
            [&](int) {
                struct stat st {};
                ASSERT_EQ(lstat(file.c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_uid, kOwner);
                EXPECT_EQ(st.st_mode & 07777, 0640u);
                const std::string held = bytes(file);
                EXPECT_TRUE(held == old || held == joined(lines)) << held.size() << " bytes";
                EXPECT_EQ(
                    as_user(kOwner, kOwner, {}, [&] { return ReadBytes(file) == held ? 0 : 1; }), 0)
                    << "the owner cannot read his project";
                EXPECT_EQ(save(file, lines), "");
                EXPECT_EQ(names(), std::vector<std::string>{"p.txt"});
            });
    }
}

// The cache folder is looked at once and used by its descriptor: with the
// cache in a folder that another user may change, that user swaps the
// program's cache folder for a link to a folder of his own (or, where root
// saves with the owner's cache, the owner swaps it for a link to a root-only
// folder) while a save in place lists it, or as it makes its copy there. The
// copy of the project never goes into the folder the link leads to, and the
// save works.
TEST_F(Saving, CacheFolderSwappedWhileInUse) {
    if (!can_be_other_users(path("sonda"))) GTEST_SKIP() << "needs root over other users' ids";
    constexpr uid_t kOwner = 12345, kOther = 23456;
    enum Moment { Listed, CopyMade };
    static std::function<void()> at_listing; // asked as a listing begins
    for (const bool by_root : {false, true}) {
        for (const Moment moment : {Listed, CopyMade}) {
            SCOPED_TRACE(
                ::testing::Message()
                << (by_root ? "root with the owner's cache" : "the owner, a shared cache")
                << (moment == Listed ? ", swapped while listed" : ", swapped at the copy"));
            fresh();
            const uid_t swapper = by_root ? kOwner : kOther;
            const fs::path base = dir / "cache-comum";
            const fs::path elsewhere = dir / "alheia";
            for (const fs::path& f : {base, elsewhere}) {
                fs::remove_all(f);
                fs::create_directories(f);
            }
            ASSERT_EQ(chown(base.c_str(), swapper, swapper), 0);
            ASSERT_EQ(chmod(base.c_str(), by_root ? 0700 : 0777), 0);
            ASSERT_EQ(chown(elsewhere.c_str(), by_root ? 0 : kOther, by_root ? 0 : kOther), 0);
            ASSERT_EQ(chmod(elsewhere.c_str(), by_root ? 0700 : 0777), 0);
            ASSERT_EQ(chown(work.c_str(), kOwner, kOwner), 0);
            const std::string file = path("p.txt");
            put(file, joined(project(300, "1")));
            ASSERT_EQ(chown(file.c_str(), kOwner, kOwner), 0);
            fs::create_hard_link(file, path("outro.txt"));
            const std::string tessaron = (base / "tessaron").string();
            const OtherUser other(swapper, [&] {
                const std::string away = (base / "longe").string();
                return rename(tessaron.c_str(), away.c_str()) == 0 &&
                       symlink(elsewhere.c_str(), tessaron.c_str()) == 0;
            });
            const auto as_saver = [&] {
                setenv("XDG_CACHE_HOME", base.c_str(), 1);
                int swapped = -1, listings = 0;
                bool copy_elsewhere = false;
                const auto swap = [&] {
                    if (swapped < 0) swapped = other.ask();
                };
                // The project's folder is listed first, then the cache folder.
                at_listing = [&] {
                    if (++listings == 2 && moment == Listed) swap();
                };
                const ReplacedFileCalls calls;
                sys().fdopendir = [](int d, const std::string& about) {
                    if (at_listing) at_listing();
                    return file_faults::original().fdopendir(d, about);
                };
                SetFileCallFaultForTesting([&](FileCall call, const std::string& f) {
                    if (!contains(f, ".tessaron-")) return 0;
                    // The file's own folder takes no copy.
                    if (call == FileCall::Open && contains(f, work.string() + "/")) return EACCES;
                    if (call == FileCall::Open && moment == CopyMade) swap();
                    if (call == FileCall::Rename && !fs::is_empty(elsewhere)) copy_elsewhere = true;
                    return 0;
                });
                const std::string message = save(file, project(2000));
                SetFileCallFaultForTesting(nullptr);
                at_listing = nullptr;
                if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
                return (message.empty() ? 0 : 1) | (copy_elsewhere ? 2 : 0) |
                       (swapped == 1 ? 0 : 4);
            };
            const int status = by_root ? as_saver() : as_user(kOwner, kOwner, {}, as_saver);
            EXPECT_EQ(status & 4, 0) << "the cache folder was not swapped";
            EXPECT_EQ(status & 2, 0) << "the copy went where the link leads";
            EXPECT_EQ(status & 1, 0) << "the save failed";
            EXPECT_TRUE(fs::is_empty(elsewhere));
            EXPECT_TRUE(bytes(file) == joined(project(2000)));
        }
    }
}

// Another user who may only read the project holds an exclusive lock on it:
// "Abrir" reads it all the same once the wait for a save is over, since a
// lock says nothing of what a reader may do. A file that changes while it is
// read so (a save of another program writing it) is refused with a box that
// says a save is writing it.
TEST_F(Saving, AnotherUsersLockKeepsNoOneFromReading) {
    const std::string file = path("p.txt");
    const auto lines = project(6000); // more than one read of the reader
    put(file, joined(lines));
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    const bool other_user = can_be_other_users(path("sonda"));
    // The lock, held by nobody (65534) where this machine has other users,
    // else by another open file of this process, which locks the same.
    const auto hold = [&](const std::function<void()>& read) {
        int held[2];
        ASSERT_EQ(pipe(held), 0);
        if (!other_user) {
            const int fd = open(file.c_str(), O_RDONLY);
            ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
            read();
            close(fd);
            return;
        }
        const OtherUser nobody(65534, [&] {
            static int fd = -1;
            if (fd >= 0) return close(fd), fd = -1, 0;
            fd = open(file.c_str(), O_RDONLY);
            return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        });
        ASSERT_EQ(nobody.ask(), 1) << "nobody could not lock the file";
        read();
        EXPECT_EQ(nobody.ask(), 0);
    };
    std::vector<std::string> got;
    std::string error;
    const auto read_all_lines = [&] {
        got.clear();
        error.clear();
        try {
            TextFile f;
            f.AssignFile(file);
            f.Reset();
            f.LockForReading();
            while (!f.Eof())
                got.push_back(f.ReadLn());
            f.CloseFile();
        } catch (const EInOutError& e) {
            error = e.what();
        }
    };
    hold(read_all_lines);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(got == lines) << got.size() << " lines";

    // The file grows after the first read.
    static std::string grown;
    grown = file;
    {
        const ReplacedFileCalls calls;
        sys().pread = [](int fd, void* p, size_t n, off_t at, const std::string& about) {
            const ssize_t r = file_faults::original().pread(fd, p, n, at, about);
            if (at == 0) WriteBytes(grown, ReadBytes(grown) + "mais\r\n");
            return r;
        };
        hold(read_all_lines);
    }
    EXPECT_TRUE(contains(error, file)) << error;
    EXPECT_TRUE(contains(error, "a save is writing it")) << error;
}

// ------------------------------------------------------------ any call of the table

// A test's failure of one entry of the table of system calls, at one of its
// calls: the entry and its occurrence, and the calls counted of each entry.
struct TableFailure {
    int entry = -1, nth = 0, seen = 0;
    std::vector<int> counts;
};
TableFailure g_table_failure;
constexpr int kCloseEntry = 2, kClosedirEntry = 27; // as make_table_failable numbers them

template <int I, auto M, typename F = std::remove_reference_t<decltype(sys().*M)>> struct Failable;
template <int I, auto M, typename R, typename... A> struct Failable<I, M, R (*)(A...)> {
    static R call(A... a) {
        TableFailure& t = g_table_failure;
        if (size_t(I) < t.counts.size()) ++t.counts[size_t(I)];
        if (I == t.entry && ++t.seen == t.nth) {
            // A descriptor goes whatever its close says.
            if constexpr (I == kCloseEntry || I == kClosedirEntry)
                (void)(file_faults::original().*M)(a...);
            errno = EIO;
            if constexpr (std::is_pointer_v<R>)
                return nullptr;
            else
                return R(-1);
        }
        return (file_faults::original().*M)(a...);
    }
};

template <int I, auto M> const char* failable(const char* name) {
    sys().*M = &Failable<I, M>::call;
    return name;
}

// Every entry of the table, made failable; their names, in the order of their indices.
std::vector<std::string> make_table_failable() {
    (void)file_faults::original();
    return {failable<0, &SystemCalls::open>("open"),
            failable<1, &SystemCalls::openat>("openat"),
            failable<2, &SystemCalls::close>("close"),
            failable<3, &SystemCalls::pread>("pread"),
            failable<4, &SystemCalls::pwrite>("pwrite"),
            failable<5, &SystemCalls::fsync>("fsync"),
            failable<6, &SystemCalls::fstat>("fstat"),
            failable<7, &SystemCalls::fstatat>("fstatat"),
            failable<8, &SystemCalls::fstatvfs>("fstatvfs"),
            failable<9, &SystemCalls::fstatfs>("fstatfs"),
            failable<10, &SystemCalls::fpathconf>("fpathconf"),
            failable<11, &SystemCalls::ftruncate>("ftruncate"),
            failable<12, &SystemCalls::fchown>("fchown"),
            failable<13, &SystemCalls::fchmod>("fchmod"),
            failable<14, &SystemCalls::flock>("flock"),
            failable<15, &SystemCalls::fcntl>("fcntl"),
            failable<16, &SystemCalls::ioctl>("ioctl"),
            failable<17, &SystemCalls::renameat>("renameat"),
            failable<18, &SystemCalls::unlinkat>("unlinkat"),
            failable<19, &SystemCalls::mkdirat>("mkdirat"),
            failable<20, &SystemCalls::readlinkat>("readlinkat"),
            failable<21, &SystemCalls::faccessat>("faccessat"),
            failable<22, &SystemCalls::flistxattr>("flistxattr"),
            failable<23, &SystemCalls::fgetxattr>("fgetxattr"),
            failable<24, &SystemCalls::fsetxattr>("fsetxattr"),
            failable<25, &SystemCalls::fdopendir>("fdopendir"),
            failable<26, &SystemCalls::readdir>("readdir"),
            failable<27, &SystemCalls::closedir>("closedir"),
            failable<28, &SystemCalls::realpath>("realpath")};
}

// Any call of the file layer failing, each entry of its table at each of its
// calls in a save, replacing, in place (through a link of the user's own) and
// of a new file: the file is the old
// project, the new one, or torn with a byte-exact copy of the old one named;
// a save that says nothing wrote the new one; an error names the file; and
// the folder holds nothing new but a save's files.
TEST_F(Saving, AnyCallOfTheTableThatFailsLeavesTheOldOrTheNewProject) {
    const ReplacedFileCalls calls;
    const std::vector<std::string> entries = make_table_failable();
    const std::string old = joined(project(300, "1"));
    const auto lines = project(2000);
    const std::string now = joined(lines);
    const std::string target = path("p.txt");
    int cases = 0;
    for (const Way way : {Way::Replacing, Way::InPlace, Way::New}) {
        const auto prepare = [&] {
            fresh();
            fs::remove_all(fs::path(cache) / "tessaron");
            if (way != Way::New) put(target, old);
            if (way == Way::InPlace) {
                fs::create_hard_link(target, path("outro.txt"));
                fs::create_symlink("p.txt", path("elo.txt"));
            }
        };
        const std::string saved = way == Way::InPlace ? path("elo.txt") : target;
        prepare();
        const auto before = names();
        g_table_failure = TableFailure{};
        g_table_failure.counts.assign(entries.size(), 0);
        ASSERT_EQ(save(saved, lines), "");
        const std::vector<int> counts = g_table_failure.counts;
        for (size_t e = 0; e < entries.size(); ++e) {
            for (int nth = 1; nth <= counts[e]; ++nth) {
                SCOPED_TRACE(::testing::Message()
                             << (way == Way::Replacing ? "replacing"
                                 : way == Way::InPlace ? "in place"
                                                       : "new file")
                             << ", " << entries[e] << " #" << nth << " of " << counts[e]);
                prepare();
                g_table_failure = TableFailure{int(e), nth, 0, {}};
                const std::string message = save(saved, lines);
                g_table_failure = TableFailure{};
                ++cases;
                if (message.empty()) {
                    EXPECT_TRUE(bytes(target) == now);
                } else {
                    EXPECT_TRUE(contains(message, saved)) << message;
                }
                if (way == Way::New && !fs::exists(target)) {
                    EXPECT_NE(message, "");
                } else {
                    expect_old_new_or_copy(target, old, now);
                }
                auto rest = without_saves_files(names());
                if (way == Way::New)
                    rest.erase(std::remove(rest.begin(), rest.end(), "p.txt"), rest.end());
                EXPECT_EQ(rest, without_saves_files(before));
            }
        }
    }
    EXPECT_GE(cases, 100);
}

} // namespace

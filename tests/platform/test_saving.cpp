// Saving a file that stands for the user's work (TextFile::Replace): whatever
// fails, and wherever, the file keeps its bytes, its owner, group, mode,
// attributes and other names, the folder keeps no stray file, and the error
// says whether the file was left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/rtl.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKept = "The file was left as it was.";
constexpr const char* kLost = "The file could not be put back as it was.";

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

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs `work` in a child process that has given up root for `uid`, `gid` and
// the `groups`; its exit status, or -1 when the rights could not be changed.
int as_user(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
            const std::function<int()>& work) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(100);
        _exit(work());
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

class Saving : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/tessaron-saving-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // other users reach the folders below
    }
    void TearDown() override {
        SetWriteFaultForTesting("", -1, 0);
        SetFileCallFaultForTesting(nullptr);
        if (!mounted.empty()) umount2(mounted.c_str(), MNT_DETACH);
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> names(const fs::path& folder) const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(folder))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    std::vector<std::string> names() const { return names(dir); }
    static std::string bytes(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static void put(const std::string& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    }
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
    std::string mounted;
};

// Every system call of a save failing in turn, at each of its occurrences, in
// a new file beside the old one and in place (the file has a second name), to
// a longer and a shorter project: either the save says it worked and the file
// holds the new project, or the error names the file and the reason, says the
// file was kept, and the old bytes are there. Nothing is left beside the file.
TEST_F(Saving, FailedCallAtAnyStepLeavesTheFileAsItWas) {
    const std::string old = joined(project(300, "1"));
    const FileCall calls[] = {FileCall::Open,   FileCall::Write,    FileCall::Read,
                              FileCall::Sync,   FileCall::Stat,     FileCall::Close,
                              FileCall::Rename, FileCall::Truncate, FileCall::Owner};
    int failures = 0;
    for (const bool linked : {false, true}) {
        for (const int rows : {2000, 10}) {
            const auto lines = project(rows);
            for (const FileCall call : calls) {
                for (int nth = 1; nth <= 3; ++nth) {
                    SCOPED_TRACE(::testing::Message()
                                 << "call " << int(call) << " #" << nth
                                 << (linked ? " in place" : "") << ", " << rows << " rows");
                    fs::remove_all(dir);
                    fs::create_directory(dir);
                    put(path("p.txt"), old);
                    if (linked) fs::create_hard_link(path("p.txt"), path("outro.txt"));
                    const auto before = names();
                    int seen = 0;
                    SetFileCallFaultForTesting([&](FileCall c, const std::string&) {
                        return c == call && ++seen == nth ? EIO : 0;
                    });
                    const std::string error = save(path("p.txt"), lines);
                    SetFileCallFaultForTesting(nullptr);
                    EXPECT_EQ(names(), before);
                    if (error.empty()) {
                        EXPECT_TRUE(bytes(path("p.txt")) == joined(lines));
                        continue;
                    }
                    ++failures;
                    EXPECT_TRUE(contains(error, path("p.txt"))) << error;
                    EXPECT_TRUE(contains(error, std::strerror(EIO))) << error;
                    EXPECT_TRUE(contains(error, kKept)) << error;
                    EXPECT_TRUE(bytes(path("p.txt")) == old);
                    if (linked) {
                        EXPECT_TRUE(bytes(path("outro.txt")) == old);
                    }
                }
            }
        }
    }
    EXPECT_GE(failures, 20);

    // In place, the write over the old bytes and then the writing back fail.
    fs::remove_all(dir);
    fs::create_directory(dir);
    put(path("p.txt"), old);
    fs::create_hard_link(path("p.txt"), path("outro.txt"));
    int writes = 0; // the first goes past the old end
    SetFileCallFaultForTesting([&](FileCall call, const std::string&) {
        return call == FileCall::Write && ++writes >= 2 ? EIO : 0;
    });
    const std::string error = save(path("outro.txt"), project(2000));
    SetFileCallFaultForTesting(nullptr);
    EXPECT_TRUE(contains(error, kLost)) << error;
}

// A disk that fills at any byte of a save in place: the room past the old end
// is taken first, and the old bytes go back over the new ones after that.
TEST_F(Saving, DiskThatFillsInPlaceKeepsTheOldFile) {
    for (const int old_rows : {100, 3000}) {
        const std::string old = joined(project(old_rows, "1"));
        const auto lines = project(1500);
        const long long total = static_cast<long long>(joined(lines).size());
        for (long long at : {0LL, 1LL, 4096LL, total / 2, total - 1}) {
            SCOPED_TRACE(::testing::Message() << old_rows << " rows before, full at " << at);
            put(path("p.txt"), old);
            fs::remove(path("outro.txt"));
            fs::create_hard_link(path("p.txt"), path("outro.txt"));
            SetWriteFaultForTesting("p.txt", at, ENOSPC);
            const std::string error = save(path("p.txt"), lines);
            SetWriteFaultForTesting("", -1, 0);
            EXPECT_TRUE(contains(error, kKept)) << error;
            EXPECT_TRUE(bytes(path("p.txt")) == old);
            EXPECT_EQ(fs::hard_link_count(path("p.txt")), 2u);
        }
    }
}

// A real small disk, the folder closed to new files for an ordinary user: the
// save goes in place, and a project too large for what is left leaves the old
// one whole; one that fits is written.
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

    // As root the folder takes the new file, which the disk cannot hold either.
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

// Who may use the file after a save: its owner, group, mode, attributes and
// other names stay, whoever saves it and wherever, and only the project's own
// file is in the folder afterwards.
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

// A folder that takes the new file but refuses the rename (a file mounted on
// its own, a sticky folder): the save goes in place instead.
TEST_F(Saving, RenameRefusedWritesInPlace) {
    for (const int refusal : {EPERM, EBUSY}) {
        put(path("p.txt"), "antigo\r\n");
        SetFileCallFaultForTesting([&](FileCall call, const std::string&) {
            return call == FileCall::Rename ? refusal : 0;
        });
        EXPECT_EQ(save(path("p.txt"), project(3000)), "");
        SetFileCallFaultForTesting(nullptr);
        EXPECT_TRUE(bytes(path("p.txt")) == joined(project(3000)));
        EXPECT_EQ(names(), std::vector<std::string>{"p.txt"});
    }
}

// The names: a long one saves, a link that loops is an error and no new file,
// and what a stopped save left beside the file goes at the next save.
TEST_F(Saving, NamesTheFolderTakes) {
    const std::string long_name = std::string(250, 'p') + ".txt";
    put(path(long_name), "antigo\r\n");
    EXPECT_EQ(save(path(long_name), project(10)), "");
    EXPECT_EQ(bytes(path(long_name)), joined(project(10)));
    EXPECT_EQ(names(), std::vector<std::string>{long_name});
    fs::remove(path(long_name));

    fs::create_symlink("b.txt", path("a.txt"));
    fs::create_symlink("a.txt", path("b.txt"));
    const std::string error = save(path("a.txt"), project(10));
    EXPECT_TRUE(contains(error, std::strerror(ELOOP))) << error;
    EXPECT_TRUE(fs::is_symlink(path("a.txt")));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "b.txt"}));
    fs::remove(path("a.txt"));
    fs::remove(path("b.txt"));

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
        EXPECT_EQ(save(path(name), project(5)), "");
        EXPECT_EQ(names(), std::vector<std::string>{name});
        fs::remove(path(name));
    }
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

} // namespace

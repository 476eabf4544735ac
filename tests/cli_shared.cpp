// One image or project file changed by several zovdisk processes at once: no change reported
// as saved is lost, a killed writer leaves nothing behind, and a file the user may not write is
// refused by every command that replaces files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core_disk_support.h"
#include "app/fileio.h"
#include "core_fs_helpers.h"
#include "disk/reader.h"
#include "disk/writer.h"
#include "editor/progfile.h"
#include "project/container.h"

using namespace zov;

namespace {

struct Child {
    pid_t pid = -1;
    std::string out;  // stdout and stderr together
};

class Shared : public ::testing::Test {
  protected:
    zovtest::ScratchDir dir;
    std::string p(const std::string& name) const { return dir.file(name); }

    // Starts zovdisk with `args`; `pauses` goes to ZOV_TEST_PAUSES; `uid` >= 0 runs it as that user.
    Child start(const std::vector<std::string>& args, const std::string& pauses = "", int uid = -1) {
        static int n = 0;
        Child c;
        c.out = p(".out" + std::to_string(++n));
        c.pid = fork();
        if (c.pid == 0) {
            int fd = ::open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(fd, 1);
            dup2(fd, 2);
            if (!pauses.empty()) setenv("ZOV_TEST_PAUSES", pauses.c_str(), 1);
            if (uid >= 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(99);
            std::vector<char*> argv{const_cast<char*>(ZOVDISK_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ZOVDISK_PATH, argv.data());
            _exit(98);
        }
        return c;
    }
    int finish(const Child& c, std::string* out = nullptr) {
        int st = 0;
        waitpid(c.pid, &st, 0);
        if (out) {
            std::vector<unsigned char> b = zovtest::slurp(c.out);
            *out = std::string(b.begin(), b.end());
        }
        ::unlink(c.out.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    int run(const std::vector<std::string>& args, std::string* out = nullptr, const std::string& pauses = "",
            int uid = -1) {
        return finish(start(args, pauses, uid), out);
    }

    std::string image() {
        MemoryDevice d = zovtest::formatted_disk(2);
        zovtest::spit(p("d.img"), d.bytes);
        return p("d.img");
    }
    // A program file NAME.prog whose bytes name it.
    std::string prog(const std::string& name) {
        zovtest::spit(p(name + ".prog"), program(name));
        return p(name + ".prog");
    }
    static std::vector<unsigned char> program(const std::string& name) {
        return build_program_file("", 0, 1, "N10 " + name + "\n");
    }
    std::map<std::string, std::vector<unsigned char>> disk_files(const std::string& img) {
        MemoryDevice d;
        d.bytes = zovtest::slurp(img);
        ReadResult r = read_disk(d, 2);
        std::map<std::string, std::vector<unsigned char>> out;
        for (const DiskFile& f : r.disk_files) out[f.name] = f.data;
        return out;
    }
    std::map<std::string, std::vector<unsigned char>> store_files(const std::string& path) {
        Container c;
        EXPECT_EQ(load_container(path, c), ContainerError::None);
        std::map<std::string, std::vector<unsigned char>> out;
        for (const ContainerEntry& e : c.entries) out[e.name] = e.data;
        return out;
    }
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (const std::string& e : dir.entries())
            if (e.find(".tmp") != std::string::npos) out.push_back(e);
        return out;
    }

    // `procs` processes each put `rounds` programs one after the other into `target` with
    // `cmd`; returns the names reported as saved (exit 0). Every failure must say "benutzt".
    std::vector<std::string> stress(const std::vector<std::string>& cmd, const std::string& target, int procs,
                                    int rounds) {
        std::vector<std::string> files;
        for (int i = 0; i < procs; ++i)
            for (int r = 0; r < rounds; ++r)
                files.push_back(prog("W" + std::to_string(i) + "R" + std::to_string(r)));
        std::vector<pid_t> loops;
        for (int i = 0; i < procs; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                std::string res;
                for (int r = 0; r < rounds; ++r) {
                    std::vector<std::string> args = cmd;
                    args.push_back(target);
                    args.push_back(files[static_cast<size_t>(i * rounds + r)]);
                    std::string out;
                    const int rc = run(args, &out);
                    std::string why = rc == 0 || out.find("benutzt") != std::string::npos ? "" : "? " + out;
                    for (char& ch : why)
                        if (ch == '\n') ch = ' ';
                    res += std::to_string(rc) + why + "\n";
                }
                zovtest::spit(p("res" + std::to_string(i)),
                              std::vector<unsigned char>(res.begin(), res.end()));
                _exit(0);
            }
            loops.push_back(pid);
        }
        for (pid_t pid : loops) waitpid(pid, nullptr, 0);
        std::vector<std::string> saved;
        for (int i = 0; i < procs; ++i) {
            std::vector<unsigned char> b = zovtest::slurp(p("res" + std::to_string(i)));
            std::string res(b.begin(), b.end());
            for (int r = 0; r < rounds; ++r) {
                const std::string line = res.substr(0, res.find('\n'));
                res.erase(0, res.find('\n') + 1);
                EXPECT_TRUE(line == "0" || line == "1") << "process " << i << " round " << r << ": " << line;
                if (line == "0") saved.push_back("W" + std::to_string(i) + "R" + std::to_string(r));
            }
        }
        return saved;
    }
};

TEST_F(Shared, ConcurrentPutsOnOneImageLoseNothing) {
    const std::string img = image();
    const std::vector<std::string> saved = stress({"put"}, img, 4, 10);
    EXPECT_GE(saved.size(), 30u);  // most get through; a refused one says "benutzt"
    auto files = disk_files(img);
    for (const std::string& n : saved) EXPECT_EQ(files[n], program(n)) << n;
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Shared, ConcurrentPrjPutsIntoOneStoreLoseNothing) {
    const std::vector<std::string> saved = stress({"prj", "put"}, p("hd.prj"), 4, 10);
    EXPECT_GE(saved.size(), 30u);
    auto files = store_files(p("hd.prj"));
    for (const std::string& n : saved) EXPECT_EQ(files[n], program(n)) << n;
    EXPECT_TRUE(leftovers().empty());
}

// The race in order: B opens the file and is slowed before it locks; A replaces the file
// meanwhile; C comes while B holds its lock and writes its new file. B must not lock the file
// A replaced (C would then change the file beside B, and B's rename would drop C's program).
TEST_F(Shared, AWriterSlowedBetweenOpenAndLockDoesNotDropAnotherOnesChange) {
    struct Case {
        std::vector<std::string> cmd;
        std::string target;
    };
    const std::string img = image();
    for (const Case& c : {Case{{"put"}, img}, Case{{"prj", "put"}, p("hd.prj")}}) {
        SCOPED_TRACE(c.target);
        auto args = [&](const std::string& name) {
            std::vector<std::string> a = c.cmd;
            a.push_back(c.target);
            a.push_back(prog(name));
            return a;
        };
        if (c.cmd[0] == "prj") ASSERT_EQ(run(args("FIRST")), 0);
        Child b = start(args("B"), "open=400,commit=800");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string out;
        EXPECT_EQ(run(args("A"), &out), 0) << out;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(run(args("C"), &out), 0) << out;
        EXPECT_EQ(finish(b, &out), 0) << out;
        auto files = c.cmd[0] == "prj" ? store_files(c.target) : disk_files(c.target);
        for (const char* n : {"A", "B", "C"}) EXPECT_EQ(files[n], program(n)) << n;
    }
}

// Killed after the new file is complete but before it has its name: nothing is left behind,
// not even an empty file of the new name.
TEST_F(Shared, KilledWritersLeaveNothingBehind) {
    const std::string img = image();
    const std::vector<unsigned char> before = zovtest::slurp(img);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"format", p("NEW.img"), "--size", "1.44m"},
          std::vector<std::string>{"put", img, prog("K")},
          std::vector<std::string>{"prj", "put", p("new.prj"), prog("K")}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        Child c = start(args, "commit=5000");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ::kill(c.pid, SIGKILL);
        EXPECT_EQ(finish(c), -1);
        EXPECT_EQ(file_size(p("NEW.img")), -1);
        EXPECT_EQ(file_size(p("new.prj")), -1);
        EXPECT_EQ(zovtest::slurp(img), before);
        EXPECT_TRUE(leftovers().empty());
    }
}

// A read-only file of another user in a folder everyone may write: every command refuses to
// replace it (the folder would allow a rename over it).
TEST_F(Shared, ReadOnlyFileOfAnotherUserIsRefusedByEveryWriter) {
    const bool root = geteuid() == 0;
    const int uid = root ? 65534 : -1;  // nobody
    ASSERT_EQ(chmod(dir.path().c_str(), 01777 & ~01000), 0);
    const std::string img = image();
    const std::string src = p("src.img");
    zovtest::spit(src, zovtest::slurp(img));
    Container c;
    c.entries.push_back(ContainerEntry{"OLD", 1, program("OLD")});
    ASSERT_TRUE(save_container(p("hd.prj"), c));
    const std::string x = prog("X");
    for (const std::string& f : {img, src, p("hd.prj"), x})
        ASSERT_EQ(chmod(f.c_str(), f == x ? 0644 : 0444), 0);
    const std::vector<unsigned char> img_before = zovtest::slurp(img),
                                     prj_before = zovtest::slurp(p("hd.prj"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"put", img, x}, std::vector<std::string>{"format", img, "--size", "1.44m"},
          std::vector<std::string>{"prj", "put", p("hd.prj"), x},
          std::vector<std::string>{"prj", "rm", p("hd.prj"), "OLD"},
          std::vector<std::string>{"image", src, img, "-f"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        std::string out;
        EXPECT_EQ(run(args, &out, "", uid), 1) << out;
        const std::string& target = args[0] == "image" || args[0] == "prj" ? args[2] : args[1];
        EXPECT_NE(out.find(target), std::string::npos) << out;
    }
    EXPECT_EQ(zovtest::slurp(img), img_before);
    EXPECT_EQ(zovtest::slurp(p("hd.prj")), prj_before);
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace

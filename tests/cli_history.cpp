// The history of project files through zovdisk, run as a process: prj put/rm/restore keep
// revisions, log lists them, NAME@N reads them; many writers at once, kills in the middle of a
// change, and histories that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "core_fs_helpers.h"
#include "editor/progfile.h"
#include "project/history.h"
#include "project/store.h"
#include "disk/writer.h"
#include "core_disk_support.h"

// POSIX leaves the declaration of environ to the program; spawn() copies it into the environment
// of each zovdisk process.
extern char** environ;

using namespace zov;

namespace {

// The result of one finished zovdisk process. rc stays -1 when the process could not be started or
// was ended by a signal, which no exit status can be, so a test can tell a crash from a refusal.
struct Outcome {
    int rc = -1;
    std::string out, err;
};

// A failed read is not reported here; a caller notices it only through the text it compares.
std::string slurp_text(const std::string& path) {
    std::vector<unsigned char> b;
    read_file(path, b);
    return std::string(b.begin(), b.end());
}

// ASSERT_TRUE returns from this function only: after a failed write the test is marked as failed
// but runs on.
void spit(const std::string& path, const std::vector<unsigned char>& b) {
    ASSERT_TRUE(write_file_atomic(path, b.data(), b.size()));
}

// Several tests call this a second time with the same text to get the bytes they expect, so equal
// text must give equal bytes.
std::vector<unsigned char> program(const std::string& text) { return build_program_file("", 0, 1, text); }

// Splits at newlines and drops them. A final newline adds no empty line: "a\nb" and "a\nb\n" both
// give two lines, while an empty line in the middle is kept.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos) nl = s.size();
        out.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

// Splits at tabs and, unlike lines_of, keeps an empty last field: "a\t" gives "a" and "". The
// column counts checked in the tests hold even when the last column is empty.
std::vector<std::string> cols(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        size_t t = line.find('\t', at);
        out.push_back(line.substr(at, t == std::string::npos ? std::string::npos : t - at));
        if (t == std::string::npos) break;
        at = t + 1;
    }
    return out;
}

// Starts zovdisk with its output going to the two files and returns without waiting. The caller
// has to reap the process with waitpid; -1 means that none was started.
pid_t spawn(std::vector<std::string> args, const std::string& out, const std::string& err,
            const std::vector<std::string>& extra_env = {}) {
    args.insert(args.begin(), ZOVDISK_PATH);
    // argv holds pointers into the strings of args, so the program path has to be inserted before
    // this point: a later insert could move the strings and leave the pointers dangling. The same
    // holds for envs and envp.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The extra settings come before the inherited ones because a usual getenv search takes the
    // first entry of a name.
    std::vector<std::string> envs(extra_env);
    for (char** e = environ; *e; ++e) envs.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child opens these files as its descriptors 1 and 2. O_TRUNC empties them first, so no
    // output of an earlier run is left in front.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, and pid has no defined value after a failure,
    // so it is set back to -1.
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// gtest builds a new fixture object for each test, so each test starts with a scratch directory of
// its own. run() writes to the same .out and .err there each time, so its calls must follow one
// another; processes that run side by side get other output names through spawn().
class History : public ::testing::Test {
  protected:
    zovtest::ScratchDir dir;
    std::string p(const std::string& name) const { return dir.file(name); }

    Outcome run(std::vector<std::string> args) {
        Outcome r;
        const pid_t pid = spawn(std::move(args), p(".out"), p(".err"));
        int st = 0;
        if (pid > 0 && waitpid(pid, &st, 0) == pid) r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        r.out = slurp_text(p(".out"));
        r.err = slurp_text(p(".err"));
        return r;
    }
    // Returns the full path, ready to be used as a command argument. The file name matters:
    // P1.prog is put into the store as the program P1. A second call with the same name overwrites
    // the file.
    std::string file(const std::string& name, const std::vector<unsigned char>& b) {
        spit(p(name), b);
        return p(name);
    }
    // The rows of `zovdisk log` (without the heading).
    std::vector<std::vector<std::string>> log(const std::string& store, const std::string& name = "") {
        std::vector<std::string> args{"log", store};
        if (!name.empty()) args.push_back(name);
        const Outcome o = run(args);
        // EXPECT is used because gtest's ASSERT macros need a function returning void. After a
        // failed log the caller gets few or no rows, and its own check of the row count fails too.
        EXPECT_EQ(o.rc, 0) << o.err;
        std::vector<std::vector<std::string>> rows;
        const std::vector<std::string> ls = lines_of(o.out);
        for (size_t i = 1; i < ls.size(); ++i) rows.push_back(cols(ls[i]));
        if (!ls.empty())
            EXPECT_EQ(ls[0], "Revision\tDatum\tBenutzer\tRechner\tAktion\tÄnderung\tQuelle\tBytes");
        return rows;
    }
};

// Store and history agree: every program of the store is its newest revision's bytes, and
// every program whose newest revision is not a delete is in the store.
void expect_consistent(const std::string& store) {
    Store s;
    // Opened with lazy off, so e.data already holds the bytes that are compared below.
    ASSERT_EQ(s.open(store, false), ContainerError::None);
    // The qualifier is needed: inside this unnamed namespace plain History means the test fixture.
    zov::History h;
    std::string err;
    ASSERT_TRUE(h.open(store, &err)) << err;
    std::vector<Revision> revs;
    ASSERT_TRUE(h.log(nullptr, revs, &err)) << err;
    std::map<std::string, Revision> newest;
    // Later revisions overwrite earlier ones of the same name, so this relies on the log running
    // from oldest to newest. With P1@1, P1@2 and P1@3 in the log, the map ends up with P1@3.
    for (const Revision& r : revs) newest[r.name] = r;
    for (const StoreEntry& e : s.entries) {
        ASSERT_TRUE(newest.count(e.name)) << e.name << " has no revision";
        std::vector<unsigned char> b;
        ASSERT_TRUE(h.bytes(newest[e.name], b, &err)) << e.name << ": " << err;
        EXPECT_EQ(b, e.data) << e.name;
    }
    // The other direction: the loop above cannot notice a program that has a live revision but is
    // missing from the store.
    for (const auto& kv : newest)
        if (!kv.second.deleted()) EXPECT_GE(s.find(kv.first), 0) << kv.first << " revision without program";
}

TEST_F(History, TwoVersionsAndADeleteGiveThreeRevisionsFirstBytesBackAndRestore) {
    const std::string hd = p("hd.prj");
    const std::vector<unsigned char> v1 = program("G0 X1\n"), v2 = program("G0 X2\n");
    ASSERT_EQ(run({"prj", "put", hd, file("P1.prog", v1)}).rc, 0);
    ASSERT_EQ(run({"prj", "put", hd, file("P1.prog", v2)}).rc, 0);
    ASSERT_EQ(run({"prj", "rm", hd, "P1"}).rc, 0);
    // P1 is no longer in the store here; its rows come from the history alone.
    auto rows = log(hd, "P1");
    ASSERT_EQ(rows.size(), 3u);
    const char* ops[] = {"neu", "geändert", "gelöscht"};
    const char* actions[] = {"prj put", "prj put", "prj rm"};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(rows[i].size(), 8u);
        EXPECT_EQ(rows[i][0], "P1@" + std::to_string(i + 1));
        EXPECT_EQ(rows[i][2], history_user());
        EXPECT_EQ(rows[i][3], history_host());
        EXPECT_EQ(rows[i][4], actions[i]);
        EXPECT_EQ(rows[i][5], ops[i]);
    }
    EXPECT_EQ(rows[0][7], std::to_string(v1.size()));
    // A delete has no bytes to count, so its size column is a dash.
    EXPECT_EQ(rows[2][7], "-");
    EXPECT_NE(rows[0][6].find("/P1.prog"), std::string::npos) << "the source is the file put";

    // NAME@1 gives the first bytes back, as a file and in diff/plot.
    mkdir(p("out").c_str(), 0755);
    ASSERT_EQ(run({"prj", "get", hd, "P1@1", "-o", p("out")}).rc, 0);
    EXPECT_EQ(slurp_text(p("out/P1.prog")), std::string(v1.begin(), v1.end()));
    Outcome d = run({"diff", hd + "::P1@1", hd + "::P1@2"});
    // Exit status 1 here means that the two revisions differ, as with the usual diff tool; the
    // status alone would not rule out an error, so the changed line is looked for as well.
    EXPECT_EQ(d.rc, 1) << d.err;
    EXPECT_NE(d.out.find("+G0 X2"), std::string::npos) << d.out;
    EXPECT_EQ(run({"plot", hd + "::P1@2", "--info"}).rc, 0);

    // restore makes a new revision with the old bytes; nothing is taken out of the history.
    ASSERT_EQ(run({"prj", "restore", hd, "P1@1"}).rc, 0);
    rows = log(hd, "P1");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3][0], "P1@4");
    EXPECT_EQ(rows[3][4], "prj restore");
    EXPECT_EQ(rows[3][6], "P1@1");
    // P1.prog still lies in the output directory from the first get, so this one is given -f.
    ASSERT_EQ(run({"prj", "get", hd, "P1", "-o", p("out"), "-f"}).rc, 0);
    EXPECT_EQ(slurp_text(p("out/P1.prog")), std::string(v1.begin(), v1.end()));
    expect_consistent(hd);

    // The repository is git's: its own tools read it.
    const std::string cmd =
        "git --git-dir='" + history_dir(hd) + "' log --format=%s > '" + p("gitlog") + "' 2>&1";
    // Errors of git go into the same file, so a failure shows git's own message.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp_text(p("gitlog"));
    // One subject line for each commit: two puts, one rm and one restore make four.
    EXPECT_EQ(lines_of(slurp_text(p("gitlog"))).size(), 4u);
}

TEST_F(History, AbsurdRevisionsAndNamesAreRefused) {
    const std::string hd = p("hd.prj");
    ASSERT_EQ(run({"prj", "put", hd, file("P1.prog", program("A\n"))}).rc, 0);
    mkdir(p("out").c_str(), 0755);
    // Mostly spellings that a lenient number parser would accept or cut short, and numbers beyond
    // 32 and 64 bits. The plain "2" is well formed but names a revision that does not exist, as P1
    // has only one. The 14 values run through three commands each, which makes 42 runs.
    for (const char* n : {"0", "-1", "99999999999", "99999999999999999999", "1e3", "", "+1", " 1", "2", "1 ",
                          "0x1", "-0", "1@1", "\xef\xbc\x91" /* a full-width 1 */}) {
        const std::string arg = std::string("P1@") + n;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"prj", "get", hd, arg, "-o", p("out"), "-f"},
              std::vector<std::string>{"prj", "restore", hd, arg},
              std::vector<std::string>{"diff", hd + "::" + arg, hd + "::P1"}}) {
            const Outcome o = run(args);
            EXPECT_NE(o.rc, 0) << arg;
            // run() gives -1 for a process ended by a signal, which the check for a nonzero status
            // alone would let pass as a refusal.
            EXPECT_NE(o.rc, -1) << arg << " crashed";
            EXPECT_NE(o.err.find("zovdisk: "), std::string::npos) << arg;
        }
    }
    // Shell characters are names like any other: nothing runs, nothing is found.
    const Outcome o = run({"log", hd, "$(touch " + p("ran") + ")"});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(run({"prj", "restore", hd, "`touch " + p("ran") + "`@1"}).rc, 0);
    EXPECT_FALSE(file_stamp(p("ran")).exists);
    auto rows = log(hd);
    EXPECT_EQ(rows.size(), 1u) << "refused commands made no revision";

    // Terminal controls in a program's name (disks bring any bytes): log shows them escaped,
    // and so does the message about a name that has no history.
    Store s;
    // The names are added through Store directly, with history switched on, because this puts the
    // control bytes into the store without any file having to carry them in its name.
    ASSERT_EQ(s.open(hd, false), ContainerError::None);
    s.set_history(true);
    s.add("\x1b]0;HI\x07", 1, program("T\n"));
    s.add("\x1b[2J", 1, program("U\n"));
    std::string err;
    ASSERT_TRUE(s.save(hd, &err)) << err;
    Outcome all = run({"log", hd});
    ASSERT_EQ(all.rc, 0) << all.err;
    // The heading, P1 and the two added programs make four lines.
    EXPECT_EQ(lines_of(all.out).size(), 4u) << all.out;
    EXPECT_EQ(all.out.find('\x1b'), std::string::npos) << all.out;
    EXPECT_EQ(all.out.find('\x07'), std::string::npos) << all.out;
    all = run({"log", hd, "\x1b[2Jnot"});
    EXPECT_EQ(all.rc, 1);
    EXPECT_EQ(all.err.find('\x1b'), std::string::npos) << all.err;
}

TEST_F(History, FourProcessesPuttingFiveProgramsEachKeepAllTwentyRevisions) {
    // The store does not exist yet, so the first puts also compete for creating it.
    const std::string hd = p("hd.prj");
    std::vector<pid_t> kids;
    for (int k = 0; k < 4; ++k) {
        std::vector<std::string> files;
        for (int i = 0; i < 5; ++i)
            files.push_back(file("K" + std::to_string(k) + "P" + std::to_string(i) + ".prog",
                                 program("N" + std::to_string(k * 10 + i) + "\n")));
        // The program files are written before the fork, so the child makes no gtest assertions,
        // whose failures would stay in the child's memory. It reports only through its exit
        // status.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // One process puts its five programs one after the other, while the others do.
            int bad = 0;
            for (int i = 0; i < 5; ++i) {
                const std::string n = std::to_string(k) + "_" + std::to_string(i);
                // Each put has its own output files, such as .o2_4, since four processes write at
                // the same time.
                const pid_t c =
                    spawn({"prj", "put", hd, files[static_cast<size_t>(i)]}, p(".o" + n), p(".e" + n));
                int st = 0;
                if (c <= 0 || waitpid(c, &st, 0) != c || !WIFEXITED(st) || WEXITSTATUS(st) != 0) ++bad;
            }
            // _exit leaves without running destructors or exit handlers, so the child's copy of
            // the fixture and of gtest is not torn down while the parent still uses the directory.
            _exit(bad);
        }
        kids.push_back(pid);
    }
    for (pid_t k : kids) {
        int st = 0;
        ASSERT_EQ(waitpid(k, &st, 0), k);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "a put failed";
    }
    const auto rows = log(hd);
    EXPECT_EQ(rows.size(), 20u);
    std::set<std::string> names;
    for (const auto& r : rows) names.insert(r[0]);
    // The first column holds NAME@N, so 20 different values mean that no revision number of a
    // program was given out twice.
    EXPECT_EQ(names.size(), 20u);
    Store s;
    ASSERT_EQ(s.open(hd, false), ContainerError::None);
    EXPECT_EQ(s.entries.size(), 20u);
    expect_consistent(hd);
}

TEST_F(History, KillDuringAChangeLeavesTheChangeWithItsRevisionOrNeither) {
    const std::string hd = p("hd.prj");
    ASSERT_EQ(run({"prj", "put", hd, file("BASE.prog", program("B\n"))}).rc, 0);
    // Killed between the revision and the store's rename: the revision is not seen, and the
    // next change takes the branch back and goes on.
    const pid_t pid = spawn({"prj", "put", hd, file("LOST.prog", program("L\n"))}, p(".o"), p(".e"),
                            {"ZOV_TEST_PAUSES=history=3000"});
    ASSERT_GT(pid, 0);
    std::string branch = history_dir(hd) + "/refs/heads/main";
    const std::string before = slurp_text(branch);
    // The changed branch file is the sign that the revision is written. It is looked at every 10
    // ms, at most 300 times, so for about 3 seconds.
    for (int i = 0; i < 300 && slurp_text(branch) == before; ++i) usleep(10000);
    ASSERT_NE(slurp_text(branch), before) << "the revision was not written";
    // SIGKILL cannot be caught, so the process gets no chance to take its revision back as
    // Store::write does after a failed commit.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto rows = log(hd);
    // The branch file already names the commit with LOST, yet log must show only BASE, because the
    // store never received LOST.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "BASE@1");
    expect_consistent(hd);
    ASSERT_EQ(run({"prj", "put", hd, file("NEXT.prog", program("N\n"))}).rc, 0);
    rows = log(hd);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "NEXT@1");
    expect_consistent(hd);

    // Kills at any moment of a change, one after another: always consistent.
    for (int round = 0; round < 12; ++round) {
        // Three names take turns and the text changes with each round, so a put is always a real
        // change: R0 is offered V0, V3, V6 and V9.
        const pid_t k = spawn(
            {"prj", "put", hd,
             file("R" + std::to_string(round % 3) + ".prog", program("V" + std::to_string(round) + "\n"))},
            p(".o"), p(".e"));
        // The delay grows from 2 ms in the first round to 29.5 ms in the last, so that the kills
        // fall at different stages of a put.
        usleep(static_cast<useconds_t>(2000 + round * 2500));
        kill(k, SIGKILL);
        waitpid(k, nullptr, 0);
        // Checked right after the kill, before another change could repair anything.
        expect_consistent(hd);
    }
    ASSERT_EQ(run({"prj", "put", hd, file("LAST.prog", program("Z\n"))}).rc, 0);
    expect_consistent(hd);
}

TEST_F(History, AHistoryThatCannotBeWrittenFailsTheChange) {
    const std::string hd = p("hd.prj");
    ASSERT_EQ(run({"prj", "put", hd, file("P1.prog", program("A\n"))}).rc, 0);
    // The raw bytes of the store file, so that even a rewrite with the same programs but another
    // layout would be noticed.
    const std::vector<unsigned char> before = [&] {
        std::vector<unsigned char> b;
        read_file(hd, b);
        return b;
    }();
    auto store_unchanged = [&] {
        std::vector<unsigned char> b;
        read_file(hd, b);
        EXPECT_EQ(b, before);
    };
    const std::string git = history_dir(hd);
    // A damaged repository: the branch names no commit.
    const std::string branch = git + "/refs/heads/main", good = slurp_text(branch);
    spit(branch, std::vector<unsigned char>{'0', '1', '2', '\n'});
    Outcome o = run({"prj", "put", hd, file("P2.prog", program("B\n"))});
    EXPECT_EQ(o.rc, 1);
    // The word from the message shows that the history was the reason for the refusal and not some
    // other error.
    EXPECT_NE(o.err.find("Verlauf"), std::string::npos) << o.err;
    store_unchanged();
    EXPECT_EQ(run({"log", hd}).rc, 1);
    spit(branch, std::vector<unsigned char>(good.begin(), good.end()));
    // A file where the repository should be.
    ASSERT_EQ(rename(git.c_str(), p("saved.git").c_str()), 0);
    spit(git, program("X\n"));
    o = run({"prj", "rm", hd, "P1"});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("Verlauf"), std::string::npos) << o.err;
    store_unchanged();
    unlink(git.c_str());
    // A FIFO where the repository should be: refused at once, nothing waits for a writer.
    ASSERT_EQ(mkfifo(git.c_str(), 0600), 0);
    o = run({"prj", "put", hd, file("P2.prog", program("B\n"))});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("Verlauf"), std::string::npos) << o.err;
    o = run({"log", hd});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("Verlauf"), std::string::npos) << o.err;
    store_unchanged();
    unlink(git.c_str());
    // A damaged object: the newest commit's file cut short. Read and write say so; the store stays.
    ASSERT_EQ(std::system(("cp -a '" + p("saved.git") + "' '" + git + "'").c_str()), 0);
    const std::string head = lines_of(good)[0];
    // Git keeps a loose object under its id, with the first two digits as the folder and the rest
    // as the file name: an id starting with ab12 lies in objects/ab under a name starting with 12.
    const std::string obj = git + "/objects/" + head.substr(0, 2) + "/" + head.substr(2);
    // Git writes its object files read-only, so without this a user other than root could not cut
    // the file short.
    ASSERT_EQ(chmod(obj.c_str(), 0644), 0);
    ASSERT_EQ(truncate(obj.c_str(), 10), 0);
    o = run({"log", hd});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("Verlauf"), std::string::npos) << o.err;
    o = run({"prj", "put", hd, file("P2.prog", program("B\n"))});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("Verlauf"), std::string::npos) << o.err;
    o = run({"prj", "get", hd, "P1@1", "-o", p(".")});
    EXPECT_EQ(o.rc, 1);
    store_unchanged();
    std::system(("rm -rf '" + git + "'").c_str());
    // A read-only history folder (a read-only file system: root may write anything else).
    zovtest::ScratchDir ro;
    // Where mounting is not permitted only this part is left out; the checks after it still run.
    if (ro.mount_tmpfs("4m")) {
        const std::string target = ro.path() + "/hd.prj.git";
        ASSERT_EQ(std::system(("cp -a '" + p("saved.git") + "' '" + target + "'").c_str()), 0);
        ASSERT_TRUE(ro.remount_readonly());
        // Only the history lies on the read-only file system, through the link. The store stays in
        // the writable scratch directory, so the failure can come from the history alone.
        ASSERT_EQ(symlink(target.c_str(), git.c_str()), 0);
        o = run({"prj", "put", hd, file("P3.prog", program("C\n"))});
        EXPECT_EQ(o.rc, 1);
        EXPECT_NE(o.err.find("Verlauf"), std::string::npos) << o.err;
        store_unchanged();
        EXPECT_EQ(log(hd).size(), 1u) << "a read-only history is still read";
        unlink(git.c_str());
    }
    ASSERT_EQ(rename(p("saved.git").c_str(), git.c_str()), 0);
    // After all the refused changes the original repository must still fit the store and accept a
    // new revision.
    ASSERT_EQ(run({"prj", "put", hd, file("P2.prog", program("B\n"))}).rc, 0);
    expect_consistent(hd);
}

// Fills the file system of `path` up to its last `leave` pages; the file is removed to make room again.
void fill_up(const std::string& path, int leave = 0) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    static const char block[4096] = {};
    // Writes whole blocks until one no longer fits.
    while (write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block)) {}
    // Saved at once, because the calls that follow may change errno.
    const int e = errno;
    struct stat st;
    fstat(fd, &st);
    const int cut = ftruncate(fd, st.st_size - leave * 4096);
    close(fd);
    // Checked only after the close, so a failed assertion leaves no descriptor open. ENOSPC proves
    // that the loop ended because the file system was full.
    ASSERT_EQ(e, ENOSPC);
    ASSERT_EQ(cut, 0);
}

TEST_F(History, AFullDiskFailsTheChangeWithTheSystemsReason) {
    zovtest::ScratchDir small;
    if (!small.mount_tmpfs("512k")) GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    const std::string hd = small.file("hd.prj"), git = history_dir(hd), filler = small.file("filler");
    Store s;
    // History is off in a new Store, so this save makes the store file without a repository beside
    // it.
    s.add("ALT", 1, program("ALT\n"));
    ASSERT_TRUE(s.save(hd));
    const std::string before = slurp_text(hd);
    // No history yet, and no room to make one: the system's reason, nothing half-made left behind.
    fill_up(filler);
    Outcome o = run({"prj", "put", hd, file("P1.prog", program("A\n"))});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("kein Platz mehr auf dem Datenträger"), std::string::npos) << o.err;
    EXPECT_EQ(slurp_text(hd), before);
    EXPECT_FALSE(file_stamp(git).exists);
    // A history that exists, on a disk with room for the new store file only: the revision
    // cannot be written.
    unlink(filler.c_str());
    // This put creates the history and also takes in ALT, which was there before.
    ASSERT_EQ(run({"prj", "put", hd, file("P1.prog", program("A\n"))}).rc, 0);
    const std::string kept = slurp_text(hd);
    // One page, 4096 bytes, is given back.
    fill_up(filler, 1);
    o = run({"prj", "put", hd, file("P2.prog", program("B\n"))});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("Der Verlauf \"hd.prj.git\" kann nicht geschrieben werden (kein Platz mehr auf dem "
                         "Datenträger)"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(slurp_text(hd), kept);
    // With room again the next change goes through and the history is whole.
    unlink(filler.c_str());
    ASSERT_EQ(run({"prj", "put", hd, file("P2.prog", program("B\n"))}).rc, 0);
    // ALT as taken in, P1 and P2. The refused attempts left no row.
    EXPECT_EQ(log(hd).size(), 3u);
    expect_consistent(hd);
}

TEST_F(History, AStoreWithoutHistoryIsTakenInAtItsFirstChange) {
    const std::string hd = p("hd.prj");
    // Made without history, with a name that holds shell characters (names from disks do).
    Store s;
    s.add("ALT", 1, program("ALT\n"));
    s.add("A;$(X)`", 1, program("ODD\n"));
    ASSERT_TRUE(s.save(hd));
    ASSERT_FALSE(file_stamp(history_dir(hd)).exists);
    ASSERT_EQ(run({"prj", "put", hd, file("NEU.prog", program("NEU\n"))}).rc, 0);
    auto rows = log(hd);
    // The two programs that were there before come first, then the one that was put.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][4], "übernommen");
    EXPECT_EQ(rows[1][4], "übernommen");
    EXPECT_EQ(rows[2][0], "NEU@1");
    mkdir(p("out").c_str(), 0755);
    ASSERT_EQ(run({"prj", "get", hd, "ALT@1", "-o", p("out")}).rc, 0);
    EXPECT_EQ(slurp_text(p("out/ALT.prog")), slurp_text(p("out/ALT.prog")));
    std::vector<unsigned char> b = program("ALT\n");
    EXPECT_EQ(slurp_text(p("out/ALT.prog")), std::string(b.begin(), b.end()));
    // Changed behind the history's back (an older program, a copy put back): taken in first.
    Store t;
    // History stays off in this Store, so its save changes ALT in the file without adding a
    // revision.
    ASSERT_EQ(t.open(hd, false), ContainerError::None);
    t.replace("ALT", program("ANDERS\n"));
    ASSERT_TRUE(t.save(hd));
    // The command touches only NEU, yet it has to notice that ALT in the store no longer matches
    // its newest revision and record that as well.
    ASSERT_EQ(run({"prj", "rm", hd, "NEU"}).rc, 0);
    rows = log(hd, "ALT");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][4], "außerhalb geändert");
    expect_consistent(hd);
}

TEST_F(History, ReadWithReviewListsSameChangedNewAndMissing) {
    const std::string hd = p("hd.prj");
    // The disk's P2 and the store's P2 have the same length and type, so only a comparison of the
    // bytes can tell them apart.
    const std::vector<unsigned char> same = zovtest::pattern(256, 1), changed = zovtest::pattern(256, 3),
                                     fresh = zovtest::pattern(128, 4);
    Store s;
    s.add("MISS", 1, zovtest::pattern(128, 5));
    s.add("P2", 1, zovtest::pattern(256, 2));
    s.add("SAME", 1, same);
    ASSERT_TRUE(s.save(hd));
    zov::MemoryDevice d = zovtest::formatted_disk(2);
    ASSERT_EQ(zov::WriteStatus::Ok,
              zov::write_disk(d, 2,
                              {zov::WriteFile{"SAME", 1, same}, zov::WriteFile{"P2", 1, changed},
                               zov::WriteFile{"N1", 1, fresh}})
                  .status);
    spit(p("disk.img"), d.bytes);
    const std::vector<unsigned char> before = [&] {
        std::vector<unsigned char> b;
        read_file(hd, b);
        return b;
    }();
    Outcome o = run({"read", p("disk.img"), p("read.prj"), "--review", hd});
    ASSERT_EQ(o.rc, 0) << o.err;
    // The disk's programs come in the order they were written to it, then the store's program that
    // the disk lacks.
    EXPECT_EQ(o.out, "SAME\tgleich\nP2\tverschieden\nN1\tneu\nMISS\tnicht auf der Diskette\n");
    Store r;
    ASSERT_EQ(r.open(p("read.prj"), false), ContainerError::None);
    EXPECT_EQ(r.entries.size(), 3u) << "the project is written as without --review";
    // Without a project file to write, the command only reviews.
    o = run({"read", p("disk.img"), "--review", hd});
    EXPECT_EQ(o.rc, 0) << o.err;
    std::vector<unsigned char> after;
    read_file(hd, after);
    // Covers both runs above: a review must not alter the HD store by a single byte.
    EXPECT_EQ(after, before);
    EXPECT_EQ(run({"read", p("disk.img"), "--review", p("nothere/hd.prj")}).rc, 0) << "no HD store: all new";
    EXPECT_NE(run({"read", p("disk.img"), "--review", p("disk.img")}).rc, 0) << "an image is no store";
}

}  // namespace

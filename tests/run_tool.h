#pragma once
// Runs a program of the build as a user runs it from a shell: its standard output and error go to
// files, and a run that does not end in time is killed, so a hanging command fails its test
// instead of stopping the suite.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core_fs_helpers.h"

extern char** environ;

namespace zovtest {

struct Outcome {
    int rc = -1;  // exit status; -1 for a signal, -2 when killed after the time limit
    std::string out, err;
};

inline std::string file_text(const std::string& path) {
    const std::vector<unsigned char> b = slurp(path);
    return std::string(b.begin(), b.end());
}

// Runs `args` (args[0] the program) with stdout into `out_path` and stderr into `err_path`;
// `limit_s` seconds at most. The outputs are read back into the result and the files removed,
// except `out_path` when `keep_out` (a caller that wants the bytes written there). `env` replaces
// variables of the test's environment ("NAME=value"; "NAME" alone removes one).
inline Outcome run_tool(std::vector<std::string> args, const std::string& out_path,
                        const std::string& err_path, int limit_s, bool keep_out = false,
                        const std::vector<std::string>& env = {}) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool replaced = false;
        for (const std::string& x : env)
            replaced |= v.compare(0, v.find('=') + 1, x.substr(0, x.find('=')) + "=") == 0;
        if (!replaced) envs.push_back(v);
    }
    for (const std::string& x : env)
        if (x.find('=') != std::string::npos) envs.push_back(x);
    std::vector<char*> envp;
    for (std::string& v : envs) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Outcome r;
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        bool done = false;
        for (int waited = 0; waited < limit_s * 100 && !done; ++waited) {
            done = waitpid(pid, &st, WNOHANG) == pid;
            if (!done) usleep(10000);
        }
        if (!done) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            r.rc = -2;
        } else {
            r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
    }
    posix_spawn_file_actions_destroy(&fa);
    if (!keep_out) {
        r.out = file_text(out_path);
        unlink(out_path.c_str());
    }
    r.err = file_text(err_path);
    unlink(err_path.c_str());
    return r;
}

}  // namespace zovtest

/*
 * Keeps the history of a store file in a bare git repository beside it, one commit for each
 * recorded change. A commit's tree holds the programs, and its message lists what changed and the
 * size, time and inode of the store file it belongs to. HistoryWriter::begin() locks the
 * repository, matches the branch to the file on disk and takes in a foreign state; record() then
 * commits and undo() moves the branch back. History matches in the same way without writing, then
 * lists revisions and returns their bytes. Both put a guard before the object reads.
 */
#include "project/history.h"

#include "app/i18n_mark.h"

#include <dirent.h>
#include <fcntl.h>
#include <git2.h>
#include <git2/sys/odb_backend.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include "project/container.h"

#include "app/lazylib.h"
#include "app/strutil.h"

// libgit2 is called through a table filled on first use (app/lazylib.h), so a process that
// never touches a history does not load it.
#define ZOV_GIT_FUNCTIONS(X)    \
    X(git_blob_free)            \
    X(git_blob_lookup)          \
    X(git_blob_rawcontent)      \
    X(git_blob_rawsize)         \
    X(git_commit_author)        \
    X(git_commit_create)        \
    X(git_commit_free)          \
    X(git_commit_lookup)        \
    X(git_commit_message)       \
    X(git_commit_parent_id)     \
    X(git_commit_parentcount)   \
    X(git_commit_time)          \
    X(git_commit_time_offset)   \
    X(git_commit_tree)          \
    X(git_error_last)           \
    X(git_error_set_str)        \
    X(git_libgit2_init)         \
    X(git_libgit2_opts)         \
    X(git_odb_add_backend)      \
    X(git_odb_exists)           \
    X(git_odb_free)             \
    X(git_odb_hash)             \
    X(git_odb_init_backend)     \
    X(git_odb_write)            \
    X(git_oid_equal)            \
    X(git_oid_fromstr)          \
    X(git_oid_tostr)            \
    X(git_reference_name_to_id) \
    X(git_repository_free)      \
    X(git_repository_init_ext)  \
    X(git_repository_odb)       \
    X(git_repository_open_bare) \
    X(git_repository_path)      \
    X(git_signature_free)       \
    X(git_signature_now)        \
    X(git_tree_create_updated)  \
    X(git_tree_entry_byindex)   \
    X(git_tree_entry_byname)    \
    X(git_tree_entry_bypath)    \
    X(git_tree_entry_free)      \
    X(git_tree_entry_id)        \
    X(git_tree_entry_name)      \
    X(git_tree_entry_type)      \
    X(git_tree_entrycount)      \
    X(git_tree_free)            \
    X(git_tree_lookup)          \
    X(git_treebuilder_free)     \
    X(git_treebuilder_new)      \
    X(git_treebuilder_write)

namespace {
// Builds the table from the list above. A libgit2 function used below needs an entry there and a
// redirecting define here.
ZOV_LAZY_FUNCTIONS(GitFunctions, git_functions, ZOV_LIBGIT2_SONAME, ZOV_GIT_FUNCTIONS)
}  // namespace

// These defines send the plain names through the table, so the code below reads like ordinary
// libgit2 code. A macro is not expanded again inside its own text, so the name on the right stays
// the table's member. A function without a define would be linked directly and defeat the late
// loading.
#define git_blob_free git_functions().git_blob_free
#define git_blob_lookup git_functions().git_blob_lookup
#define git_blob_rawcontent git_functions().git_blob_rawcontent
#define git_blob_rawsize git_functions().git_blob_rawsize
#define git_commit_author git_functions().git_commit_author
#define git_commit_create git_functions().git_commit_create
#define git_commit_free git_functions().git_commit_free
#define git_commit_lookup git_functions().git_commit_lookup
#define git_commit_message git_functions().git_commit_message
#define git_commit_parent_id git_functions().git_commit_parent_id
#define git_commit_parentcount git_functions().git_commit_parentcount
#define git_commit_time git_functions().git_commit_time
#define git_commit_time_offset git_functions().git_commit_time_offset
#define git_commit_tree git_functions().git_commit_tree
#define git_error_last git_functions().git_error_last
#define git_error_set_str git_functions().git_error_set_str
#define git_libgit2_init git_functions().git_libgit2_init
#define git_libgit2_opts git_functions().git_libgit2_opts
#define git_odb_add_backend git_functions().git_odb_add_backend
#define git_odb_exists git_functions().git_odb_exists
#define git_odb_free git_functions().git_odb_free
#define git_odb_hash git_functions().git_odb_hash
#define git_odb_init_backend git_functions().git_odb_init_backend
#define git_odb_write git_functions().git_odb_write
#define git_oid_equal git_functions().git_oid_equal
#define git_oid_fromstr git_functions().git_oid_fromstr
#define git_oid_tostr git_functions().git_oid_tostr
#define git_reference_name_to_id git_functions().git_reference_name_to_id
#define git_repository_free git_functions().git_repository_free
#define git_repository_init_ext git_functions().git_repository_init_ext
#define git_repository_odb git_functions().git_repository_odb
#define git_repository_open_bare git_functions().git_repository_open_bare
#define git_repository_path git_functions().git_repository_path
#define git_signature_free git_functions().git_signature_free
#define git_signature_now git_functions().git_signature_now
#define git_tree_create_updated git_functions().git_tree_create_updated
#define git_tree_entry_byindex git_functions().git_tree_entry_byindex
#define git_tree_entry_byname git_functions().git_tree_entry_byname
#define git_tree_entry_bypath git_functions().git_tree_entry_bypath
#define git_tree_entry_free git_functions().git_tree_entry_free
#define git_tree_entry_id git_functions().git_tree_entry_id
#define git_tree_entry_name git_functions().git_tree_entry_name
#define git_tree_entry_type git_functions().git_tree_entry_type
#define git_tree_entrycount git_functions().git_tree_entrycount
#define git_tree_free git_functions().git_tree_free
#define git_tree_lookup git_functions().git_tree_lookup
#define git_treebuilder_free git_functions().git_treebuilder_free
#define git_treebuilder_new git_functions().git_treebuilder_new
#define git_treebuilder_write git_functions().git_treebuilder_write

namespace zov {

namespace {

// Serves as the reference name for libgit2 and as the path of the branch file below the repository
// folder, which write_branch() writes itself.
constexpr const char* kBranch = "refs/heads/main";
constexpr const char* kLockName = "zovfloppy.lock";
// A change that writes more programs than this (taking in a whole store) writes its objects
// unflushed and flushes the file system once, instead of one flush per object.
constexpr size_t kBulkObjects = 64;

void git_setup() {
    // The static local makes the setup run once, however often open() and begin() call it, and C++
    // guards its initialisation between threads. Flushing is switched on for the whole process;
    // record() turns it off for a while for large changes.
    static const bool done = [] {
        git_libgit2_init();
        git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 1);
        return true;
    }();
    (void)done;
}

// libgit2 1.5 loops for ever on a loose object whose compressed stream is cut short (a crash or
// a full disk while another tool wrote it, a damaged file system). A backend asked before the
// others checks that a loose object's stream is whole and reports the object as damaged if not;
// otherwise it passes the read on to the usual backends.
struct LooseGuard {
    // Must stay the first member: libgit2 hands back a pointer to it, and the callbacks cast that
    // pointer to the LooseGuard around it.
    git_odb_backend parent;
    std::string objects;  // ".../objects/"
};

// 1: the file's zlib stream ends where it should; 0: damaged; -1: no such file.
int loose_stream_whole(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a pipe, and O_NOFOLLOW refuses a symbolic link. A
    // file that cannot be opened gives -1, which guard_read() treats as "not here" and not as
    // damage.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        ::close(fd);
        return 0;
    }
    unsigned char in[16384], out[65536];
    int rc = Z_OK;
    bool eof = false;
    while (rc != Z_STREAM_END) {
        // New input is read when the last block is used up. A read error counts as the end of the
        // file, so the stream then appears cut short unless zlib has already seen its end.
        if (z.avail_in == 0 && !eof) {
            const ssize_t n = ::read(fd, in, sizeof in);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) eof = true;
            z.next_in = in;
            z.avail_in = n > 0 ? static_cast<uInt>(n) : 0;
        }
        z.next_out = out;
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        // Z_BUF_ERROR means that inflate() could make no progress this time, for instance for lack
        // of input, and is no error in the data. Other codes end the loop.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;                      // not a zlib stream
        // With no input left and no byte written to out, further turns would change nothing. If
        // out did receive bytes, zlib may still hold more, so the loop goes on.
        if (z.avail_in == 0 && eof && z.avail_out == sizeof out) break;  // cut short: no progress
    }
    inflateEnd(&z);
    ::close(fd);
    return rc == Z_STREAM_END ? 1 : 0;
}

// Checks the loose file of the wanted object; an id starting ab12 lies in objects/ab/ under a name
// starting with 12. A missing file is passed on, because the object may be in a pack. A damaged
// one fails here, before libgit2's own reader gets to it.
int guard_read(void**, size_t*, git_object_t*, git_odb_backend* b, const git_oid* id) {
    const LooseGuard* g = reinterpret_cast<const LooseGuard*>(b);
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, id);
    const std::string path = g->objects + std::string(hex, 2) + "/" + (hex + 2);
    if (loose_stream_whole(path) == 0) {
        git_error_set_str(GIT_ERROR_ODB,
                          message(Problem(Msg::HistoryObjectDamaged, {Arg::words(hex)})).c_str());
        return GIT_ERROR;
    }
    return GIT_PASSTHROUGH;
}

// libgit2 calls this when the object database goes, so the guard must have been created with new
// and is deleted as its real type.
void guard_free(git_odb_backend* b) { delete reinterpret_cast<LooseGuard*>(b); }

// Puts the guard in front of the repository's object backends.
bool guard_loose_objects(git_repository* repo) {
    git_odb* odb = nullptr;
    if (git_repository_odb(&odb, repo) < 0) return false;
    LooseGuard* g = new LooseGuard();
    git_odb_init_backend(&g->parent, GIT_ODB_BACKEND_VERSION);
    // Just read and free are filled in. A way of reading objects that does not go through read
    // would pass by the check.
    g->parent.read = guard_read;
    g->parent.free = guard_free;
    g->objects = std::string(git_repository_path(repo)) + "objects/";
    // Backends with a higher priority are asked first, which puts the guard ahead of libgit2's
    // own. From a successful add on, the database owns the guard; after a failure it is deleted
    // here.
    const bool ok = git_odb_add_backend(odb, &g->parent, 1000) == 0;
    if (!ok) delete g;
    // Gives back the reference taken above. The repository holds its own, so the guard stays in
    // use.
    git_odb_free(odb);
    return ok;
}

// The library's words for its last failure.
Arg git_reason() {
    // libgit2 may have no error recorded or one without text; a general message stands in for it
    // then. Call this before further library calls, which may replace the error.
    const git_error* e = git_error_last();
    return e && e->message ? Arg::words(e->message) : Arg::nested(Problem(Msg::HistoryUnknownError));
}

Arg damaged() { return Arg::nested(Problem(Msg::HistoryDamaged, {git_reason()})); }

// The errors that count as a refusal by the system: disk or quota full, read-only file system,
// missing permission. write_refusal() and probe_write() report no other value.
bool refuses_writes(int e) { return e == ENOSPC || e == EDQUOT || e == EROFS || e == EACCES || e == EPERM; }

// Whether the system refuses writes into `folder`, found by our own write: a small unnamed file
// is written there and flushed (nothing is left behind). Its errno when that is a full disk, a
// read-only file system or a missing permission; else 0.
int probe_write(const std::string& folder) {
    struct statvfs vs;
    if (::statvfs(folder.c_str(), &vs) == 0 && (vs.f_flag & ST_RDONLY)) return EROFS;
    if (::access(folder.c_str(), W_OK) != 0 && refuses_writes(errno)) return errno;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // These three errors say that the file system or the kernel does not know O_TMPFILE. Others,
    // such as a full disk, are kept for the test below.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, removed at once.
        std::string named = folder + "/.zovfloppy-probe-XXXXXX";
        fd = ::mkstemp(named.data());
        if (fd >= 0) ::unlink(named.c_str());
    }
    if (fd < 0) return refuses_writes(errno) ? errno : 0;
    static const char block[4096] = {};
    const ssize_t n = ::write(fd, block, sizeof block);
    // A short write is taken as a full disk: 1000 of 4096 bytes give ENOSPC, although errno was
    // not set.
    int e = n == static_cast<ssize_t>(sizeof block) ? 0 : n < 0 ? errno : ENOSPC;
    // Some file systems find out about missing space or quota first when the data is flushed, so
    // the write alone proves too little.
    if (!e && ::fsync(fd) != 0) e = errno;
    ::close(fd);
    return refuses_writes(e) ? e : 0;
}

// Why the system refused the library's last write into `folder`, as an errno value; 0 when the
// failure was no refusal of the system (a damaged repository, the library's own error). Decided
// by the error's class, then by `e` (errno right after the call) or by our own write there.
int write_refusal(int e, const std::string& folder) {
    const git_error* ge = git_error_last();
    // An error of another class, such as a bad object, has nothing to do with the disk. Returning
    // here also avoids the probe file.
    if (ge && ge->klass != GIT_ERROR_OS && ge->klass != GIT_ERROR_FILESYSTEM) return 0;
    return refuses_writes(e) ? e : probe_write(folder);
}

// The reason of a failed write of the library: the system's where it refused, else the library's.
Arg write_reason(int e, const std::string& folder) {
    const int r = write_refusal(e, folder);
    return r ? Arg::nested(io_problem(r)) : git_reason();
}

void set(std::string* err, const std::string& text) {
    if (err) *err = text;
}

// Puts the base name of the history folder into the message, with the reason nested behind it.
std::string write_failed(const std::string& dir, Arg why) {
    return message(Problem(Msg::HistoryCannotWrite, {Arg::name(base_name(dir)), std::move(why)}));
}
std::string read_failed(const std::string& dir, Arg why) {
    return message(Problem(Msg::HistoryCannotRead, {Arg::name(base_name(dir)), std::move(why)}));
}

const char kHex[] = "0123456789ABCDEF";

// For file names inside the repository. The dot is left out on purpose: it becomes %2E, so the dot
// before the extension is the last one in the name. The slash is escaped too and cannot open a
// further folder.
bool strict_keep(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Writes each byte that keep refuses as % and two hex digits: with strict_keep "A B" becomes
// "A%20B". The loop variable is unsigned, so bytes from 128 up give an index of 0 to 15 into kHex
// and not a negative one.
std::string escape_if(const std::string& s, bool (*keep)(unsigned char)) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// For fields in commit messages. Blanks, control characters and bytes above 126 are escaped, so a
// field stays one word for words(); the percent sign is escaped so that unescape() can reverse it.
bool lenient_keep(unsigned char c) { return c > 0x20 && c < 0x7f && c != '%'; }

int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must exist and be valid, otherwise the percent sign is kept as it is.
        // "A%20B" gives "A B", while "100%" stays unchanged.
        if (s[i] == '%' && i + 2 < s.size() + 0 && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
            out += static_cast<char>(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Spreads the programs over up to 256 folders, so that a change rewrites a small folder and not
// one large list. The folder is the low byte of the hash in hex: for an empty name h stays
// 2166136261, hex 811c9dc5, which gives "c5". Existing repositories depend on this result, so it
// must not change.
std::string fanout(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    const unsigned b = h & 0xff;
    std::string out;
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
    return out;
}

// The type is part of the file name: "AB" gives AB.prog for type 1, AB.uprog for type 2 and
// AB.typ7 for type 7. The cast writes a negative char as 128 to 255. parse_file_name() is the
// reverse and has to change along with it.
std::string file_name_of(const std::string& name, char typ) {
    std::string ext = typ == 1   ? ".prog"
                      : typ == 2 ? ".uprog"
                                 : ".typ" + std::to_string(static_cast<unsigned char>(typ));
    return escape_if(name, strict_keep) + ext;
}

// The name and type a tree entry's file name stands for; false for a file that is not a program.
bool parse_file_name(const char* fname, std::string& name, char& typ) {
    // Escaped names contain no dot, so the last one starts the extension.
    const char* dot = std::strrchr(fname, '.');
    if (!dot) return false;
    const std::string_view ext(dot + 1);
    if (ext == "prog") {
        typ = 1;
    } else if (ext == "uprog") {
        typ = 2;
    } else if (ext.size() > 3 && ext.substr(0, 3) == "typ") {
        typ = static_cast<char>(std::atoi(std::string(ext.substr(3)).c_str()));
    } else {
        return false;
    }
    name = unescape(std::string_view(fname, static_cast<size_t>(dot - fname)));
    return true;
}

// An empty value is written as "-", since an empty word between two blanks would be hard to see in
// the message. unfield() turns it back.
std::string field(const std::string& s) { return s.empty() ? "-" : history_escape(s); }
std::string unfield(std::string_view s) { return s == "-" ? std::string() : unescape(s); }

// One line of free text in a message (user, host, action).
std::string one_line(const std::string& s) {
    std::string out;
    // The message is read line by line, so a line break in a user or host name would start a line
    // of its own and could be taken for a header. Each such character becomes one blank.
    for (char c : s) out += (c == '\n' || c == '\r' || c == '\0') ? ' ' : c;
    return out;
}

std::string hex_of(const git_oid& id) {
    char buf[GIT_OID_HEXSZ + 1];
    git_oid_tostr(buf, sizeof buf, &id);
    return buf;
}

// The state of the store file as a commit recorded it. It matches when size, time and inode are
// all equal and the file exists. A commit without such a line has known = false and matches no
// file.
struct Identity {
    bool known = false;
    long long size = -1, mtime_ns = 0;
    unsigned long long ino = 0;
    bool matches(const FileStamp& s) const {
        return known && s.exists && s.size == size && s.mtime_ns == mtime_ns && s.ino == ino;
    }
};

std::string identity_line(const FileStamp& s) {
    // parse_message() expects this prefix and exactly three numbers in this order: size, time in
    // nanoseconds, inode. A change here has to be made there too.
    return "Speicherdatei: " + std::to_string(s.size) + " " + std::to_string(s.mtime_ns) + " " +
           std::to_string(s.ino);
}

// What a commit message says, parsed.
struct Parsed {
    Identity id;
    std::string action, user, host;
    struct Line {
        std::string op, name, source;
        char typ = 1;
        // -1 stands for no size, as written for a deleted program, and so differs from an empty
        // program of 0 bytes.
        long long size = -1;
    };
    std::vector<Line> lines;
};

void for_each_line(std::string_view msg, const std::function<void(std::string_view)>& f) {
    size_t at = 0;
    // Empty lines are passed on, but a final line break adds none: "a\n\nb\n" gives "a", "" and
    // "b".
    while (at < msg.size()) {
        size_t nl = msg.find('\n', at);
        if (nl == std::string_view::npos) nl = msg.size();
        f(msg.substr(at, nl - at));
        at = nl + 1;
    }
}

bool starts(std::string_view l, std::string_view p) {
    return l.size() >= p.size() && l.substr(0, p.size()) == p;
}

// Splits at single spaces.
std::vector<std::string_view> words(std::string_view l) {
    std::vector<std::string_view> out;
    size_t at = 0;
    // Keeps empty parts, so "a  b" with two blanks gives three words and an empty text gives one
    // empty word. The callers' checks on the number of words rely on that.
    while (at <= l.size()) {
        size_t sp = l.find(' ', at);
        if (sp == std::string_view::npos) sp = l.size();
        out.push_back(l.substr(at, sp - at));
        at = sp + 1;
    }
    return out;
}

// `only`: parse only the program lines of that name (the rest of the header still is).
Parsed parse_message(const char* msg, const std::string* only) {
    // Reads back what record() wrote. Lines with unknown beginnings, such as the subject, are
    // skipped, and a missing header leaves its field at the default.
    Parsed p;
    if (!msg) return p;
    // The wanted name is escaped once and compared with the raw word, which saves unescaping each
    // line of a long message.
    const std::string esc_only = only ? field(*only) : std::string();
    for_each_line(msg, [&](std::string_view l) {
        if (starts(l, "Programm: ")) {
            const std::vector<std::string_view> w = words(l.substr(10));
            // Further words after the fifth are ignored. "Programm: neu ABC 1 120 -" gives the
            // operation neu, the name ABC, type 1, size 120 and an empty source.
            if (w.size() < 5) return;
            if (only && w[1] != esc_only) return;
            Parsed::Line x;
            x.op = std::string(w[0]);
            x.name = unfield(w[1]);
            x.typ = static_cast<char>(std::atoi(std::string(w[2]).c_str()));
            x.size = w[3] == "-" ? -1 : std::atoll(std::string(w[3]).c_str());
            x.source = unfield(w[4]);
            p.lines.push_back(std::move(x));
        } else if (starts(l, "Speicherdatei: ")) {
            const std::vector<std::string_view> w = words(l.substr(15));
            if (w.size() != 3) return;
            p.id.known = true;
            p.id.size = std::atoll(std::string(w[0]).c_str());
            p.id.mtime_ns = std::atoll(std::string(w[1]).c_str());
            p.id.ino = std::strtoull(std::string(w[2]).c_str(), nullptr, 10);
        } else if (starts(l, "Aktion: ")) {
            p.action = std::string(l.substr(8));
        } else if (starts(l, "Benutzer: ")) {
            p.user = std::string(l.substr(10));
        } else if (starts(l, "Rechner: ")) {
            p.host = std::string(l.substr(9));
        }
    });
    return p;
}

// The branch's commit; "" when there is none. false when the repository cannot be read.
bool read_branch(git_repository* repo, std::string& hex) {
    git_oid id;
    const int rc = git_reference_name_to_id(&id, repo, kBranch);
    // A branch that does not exist is the normal state of a new repository and counts as success
    // with an empty hex. Other errors must stay apart from it, or a damaged repository would look
    // like an empty history.
    if (rc == GIT_ENOTFOUND) {
        hex.clear();
        return true;
    }
    if (rc < 0) return false;
    hex = hex_of(id);
    return true;
}

struct CommitInfo {
    Identity id;
    std::string parent;  // hex, "" for none
};

// Fetches what realised_head() needs from one commit: the recorded file state and the first
// parent. Both are copied before the commit is freed.
bool commit_info(git_repository* repo, const std::string& hex, CommitInfo& out) {
    git_oid id;
    git_commit* c = nullptr;
    if (git_oid_fromstr(&id, hex.c_str()) < 0 || git_commit_lookup(&c, repo, &id) < 0) return false;
    out.id = parse_message(git_commit_message(c), nullptr).id;
    out.parent = git_commit_parentcount(c) > 0 ? hex_of(*git_commit_parent_id(c, 0)) : std::string();
    git_commit_free(c);
    return true;
}

// The newest commit whose store file arrived: the branch's, or its parent's when the branch
// names a store file that is not there and the parent names the one that is.
bool realised_head(git_repository* repo, const std::string& branch, const FileStamp& disk, std::string& head,
                   bool& dropped) {
    // Starts from the branch and changes head in two cases alone. Say the branch is C3 with parent
    // C2: if C3 does not match the disk but C2 does, head becomes C2 and dropped is set. If
    // neither matches, head stays C3, and begin() treats the file as changed from outside.
    head = branch;
    dropped = false;
    if (branch.empty()) return true;
    CommitInfo ci;
    if (!commit_info(repo, branch, ci)) return false;
    if (ci.id.matches(disk)) return true;
    if (!ci.parent.empty()) {
        CommitInfo pi;
        if (!commit_info(repo, ci.parent, pi)) return false;
        if (pi.id.matches(disk)) {
            head = ci.parent;
            dropped = true;
        }
    } else if (!disk.exists) {
        // Applies to a first commit without parent when no store file exists. An empty head then
        // means no history at all.
        head.clear();  // the very first store file never arrived
        dropped = true;
    }
    return true;
}

// Moves the branch by writing its file directly. An empty hex removes the file and with it the
// branch; a file that is already missing counts as done.
bool write_branch(const std::string& dir, const std::string& hex, std::string* err) {
    const std::string path = dir + "/" + kBranch;
    if (hex.empty()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            set(err, write_failed(dir, Arg::nested(io_problem(errno))));
            return false;
        }
        return true;
    }
    // A branch file in git consists of the commit's hex id and a line break. Writing it atomically
    // leaves either the old id or the new one, so a reader does not meet half an id.
    const std::string line = hex + "\n";
    std::string e;
    if (!write_file_atomic(path, line.data(), line.size(), &e)) {
        set(err, write_failed(dir, Arg::words(e)));
        return false;
    }
    return true;
}

// A program of a commit's tree.
struct TreeProgram {
    bool found = false;
    char typ = 1;
    git_oid id{};
    std::string path;
};

// Looks up one name by reading just the folder that fanout() gives, which is cheaper than
// all_programs() for a small change. The type is unknown beforehand, so the folder is searched for
// the name with whatever extension it has.
TreeProgram find_program(git_repository* repo, git_tree* root, const std::string& name) {
    TreeProgram out;
    if (!root) return out;
    const std::string dir = fanout(name);
    const git_tree_entry* de = git_tree_entry_byname(root, dir.c_str());
    if (!de || git_tree_entry_type(de) != GIT_OBJECT_TREE) return out;
    git_tree* sub = nullptr;
    if (git_tree_lookup(&sub, repo, git_tree_entry_id(de)) < 0) return out;
    // For ABC the prefix is "ABC.", and the dot keeps ABCD.prog from matching. The name is parsed
    // back and compared once more before the entry is accepted.
    const std::string prefix = escape_if(name, strict_keep) + ".";
    const size_t n = git_tree_entrycount(sub);
    for (size_t i = 0; i < n; ++i) {
        const git_tree_entry* e = git_tree_entry_byindex(sub, i);
        const char* fname = git_tree_entry_name(e);
        if (std::strncmp(fname, prefix.c_str(), prefix.size()) != 0) continue;
        if (std::strchr(fname + prefix.size(), '.')) continue;
        std::string nm;
        char t = 1;
        if (!parse_file_name(fname, nm, t) || nm != name) continue;
        out.found = true;
        out.typ = t;
        out.id = *git_tree_entry_id(e);
        out.path = dir + "/" + fname;
        break;
    }
    git_tree_free(sub);
    return out;
}

// Reads the whole tree into a map keyed by the plain name, for changes that cover the full store.
// Files that do not parse as programs and entries outside a folder are left out.
void all_programs(git_repository* repo, git_tree* root, std::map<std::string, TreeProgram>& out) {
    if (!root) return;
    const size_t n = git_tree_entrycount(root);
    for (size_t i = 0; i < n; ++i) {
        const git_tree_entry* de = git_tree_entry_byindex(root, i);
        if (git_tree_entry_type(de) != GIT_OBJECT_TREE) continue;
        git_tree* sub = nullptr;
        if (git_tree_lookup(&sub, repo, git_tree_entry_id(de)) < 0) continue;
        const size_t m = git_tree_entrycount(sub);
        for (size_t j = 0; j < m; ++j) {
            const git_tree_entry* e = git_tree_entry_byindex(sub, j);
            TreeProgram p;
            std::string nm;
            if (!parse_file_name(git_tree_entry_name(e), nm, p.typ)) continue;
            p.found = true;
            p.id = *git_tree_entry_id(e);
            p.path = std::string(git_tree_entry_name(de)) + "/" + git_tree_entry_name(e);
            out[nm] = p;
        }
        git_tree_free(sub);
    }
}

bool take_lock(const std::string& dir, int& fd, std::string* err) {
    const std::string path = dir + "/" + kLockName;
    // The mode leaves the rights to the umask, so that other users of a shared store can open the
    // lock file too. The file stays in the repository; what counts is the lock on it and not its
    // presence.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        set(err, write_failed(dir, Arg::nested(io_problem(errno))));
        return false;
    }
    for (int waited = 0;; waited += 10) {
        // Tries without blocking and pauses 10 ms between attempts, so the wait ends after about
        // kLockWaitMs. On success fd stays open, because closing it gives the lock back.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        const int e = errno;
        if (e == EINTR) continue;
        if (e != EWOULDBLOCK || waited >= kLockWaitMs) {
            ::close(fd);
            fd = -1;
            set(err,
                write_failed(dir, Arg::nested(e == EWOULDBLOCK ? Problem(Msg::HistoryBusy) : io_problem(e))));
            return false;
        }
        ::usleep(10000);
    }
}

}  // namespace

// The history lies next to its store: hd.prj has hd.prj.git.
std::string history_dir(const std::string& store_path) { return store_path + ".git"; }

std::string history_escape(const std::string& s) { return escape_if(s, lenient_keep); }
std::string history_unescape(const std::string& s) { return unescape(s); }

// The path of a program inside a commit's tree, folder first. record() stores under it and
// History::bytes() finds the blob by it, so both depend on the same name and type.
std::string history_path(const std::string& name, char typ) {
    return fanout(name) + "/" + file_name_of(name, typ);
}

RevisionArg split_revision(const std::string& arg, std::string& name, long& n, std::string* err) {
    // Splits at the last @, so earlier ones stay in the name. "ABC@3" gives ABC and 3; "ABC" alone
    // is Plain with n = 0; "ABC@0", "ABC@x" and "@3" are Bad.
    const size_t at = arg.rfind('@');
    if (at == std::string::npos) {
        name = arg;
        n = 0;
        return RevisionArg::Plain;
    }
    name = arg.substr(0, at);
    const std::string num = arg.substr(at + 1);
    // At most nine digits are taken, since 999999999 still fits a 32-bit long and atol() cannot
    // overflow.
    const bool digits = !num.empty() && num.size() <= 9 &&
                        std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; });
    n = digits ? std::atol(num.c_str()) : 0;
    if (!digits || n < 1 || name.empty()) {
        set(err, message(Problem(Msg::RevisionInvalid, {Arg::name(arg)})));
        return RevisionArg::Bad;
    }
    return RevisionArg::Revision;
}

// Takes the name of the effective user, then LOGNAME, then the bare user number, so the result is
// not empty. git needs a non-empty name for the commit's author.
std::string history_user() {
    std::string u;
    if (const struct passwd* pw = ::getpwuid(::geteuid())) u = pw->pw_name ? pw->pw_name : "";
    if (u.empty())
        if (const char* l = std::getenv("LOGNAME")) u = l;
    if (u.empty()) u = std::to_string(::geteuid());
    return one_line(u);
}

std::string history_host() {
    // The buffer starts as zeros and its last byte is not offered to gethostname(), so even a name
    // that was cut off ends with a zero.
    char buf[256] = {0};
    if (::gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "unbekannt";
    return one_line(buf);
}

// ---- reading --------------------------------------------------------------------------------

History::~History() {
    if (repo_) git_repository_free(repo_);
}

// May be called again on the same object; the earlier repository is freed first. On failure repo_
// is null and err is set.
bool History::open(const std::string& store_path, std::string* err) {
    git_setup();
    if (repo_) {
        git_repository_free(repo_);
        repo_ = nullptr;
    }
    head_.clear();
    const std::string dir = history_dir(store_path);
    struct stat st;
    // A store without a history is no error: repo_ stays null, and log() then returns true with an
    // empty list.
    if (::stat(dir.c_str(), &st) != 0) return true;  // no history yet
    if (!S_ISDIR(st.st_mode)) {
        set(err, read_failed(dir, Arg::nested(Problem(Msg::HistoryNotAFolder))));
        return false;
    }
    // The guard is added before the first object is read, because the branch check below already
    // looks up commits.
    if (git_repository_open_bare(&repo_, dir.c_str()) < 0 || !guard_loose_objects(repo_)) {
        if (repo_) git_repository_free(repo_);
        repo_ = nullptr;
        set(err, read_failed(dir, git_reason()));
        return false;
    }
    std::string branch;
    bool dropped = false;
    // Works out the valid head from the store file on disk but leaves the branch alone. Readers
    // take no lock, so putting the branch right is left to HistoryWriter::begin().
    if (!read_branch(repo_, branch) ||
        !realised_head(repo_, branch, file_stamp(store_path), head_, dropped)) {
        set(err, read_failed(dir, git_reason()));
        git_repository_free(repo_);
        repo_ = nullptr;
        return false;
    }
    return true;
}

// Returns the revisions oldest first, of one name or, with name null, of the whole store. No
// repository or an empty head gives an empty list and true.
bool History::log(const std::string* name, std::vector<Revision>& out, std::string* err) {
    out.clear();
    if (!repo_ || head_.empty()) return true;
    git_oid id;
    if (git_oid_fromstr(&id, head_.c_str()) < 0) return false;
    // Newest first along the first parents, then turned round and numbered per name.
    for (;;) {
        git_commit* c = nullptr;
        if (git_commit_lookup(&c, repo_, &id) < 0) {
            set(err, read_failed(git_repository_path(repo_), git_reason()));
            return false;
        }
        Parsed p = parse_message(git_commit_message(c), name);
        const git_signature* a = git_commit_author(c);
        // The lines of a commit are added backwards because the whole list is turned round
        // afterwards. If the first commit has A and B and the second C, the list grows as C, B, A
        // and ends as A, B, C.
        for (auto it = p.lines.rbegin(); it != p.lines.rend(); ++it) {
            Revision r;
            r.name = std::move(it->name);
            r.op = std::move(it->op);
            r.typ = it->typ;
            r.size = it->size;
            r.source = std::move(it->source);
            r.time = static_cast<long long>(git_commit_time(c));
            r.tz_minutes = git_commit_time_offset(c);
            r.user = !p.user.empty() ? p.user : (a && a->name ? a->name : "");
            r.host = p.host;
            r.action = p.action;
            r.commit = hex_of(id);
            out.push_back(std::move(r));
        }
        const bool more = git_commit_parentcount(c) > 0;
        // The parent's id belongs to the commit object, so it is copied before that is freed.
        if (more) id = *git_commit_parent_id(c, 0);
        git_commit_free(c);
        if (!more) break;
    }
    std::reverse(out.begin(), out.end());
    std::map<std::string, long> count;
    // Counts from 1 for each name. As the count is kept per name, a filtered list gives the same
    // numbers as the full one.
    for (Revision& r : out) r.number = ++count[r.name];
    return true;
}

bool History::find(const std::string& name, long n, Revision& out, std::string* err) {
    std::vector<Revision> all;
    if (!log(&name, all, err)) return false;
    // Revision n stands at index n - 1, so with three revisions 1 to 3 are valid. The message
    // differs between a name without a history and a number out of range.
    if (n < 1 || static_cast<size_t>(n) > all.size()) {
        set(err, message(all.empty() ? Problem(Msg::RevisionNoHistory, {Arg::name(name)})
                                     : Problem(Msg::RevisionMissing,
                                               {Arg::name(name), Arg::num(n),
                                                Arg::num(static_cast<long long>(all.size()))})));
        return false;
    }
    out = all[static_cast<size_t>(n - 1)];
    return true;
}

bool History::bytes(const Revision& r, std::vector<unsigned char>& out, std::string* err) {
    // A deletion has an entry in the log but no file in its commit's tree, so it is answered
    // before the lookup.
    if (r.deleted()) {
        set(err, message(Problem(Msg::RevisionDeleted, {Arg::name(r.name), Arg::num(r.number)})));
        return false;
    }
    git_oid id;
    git_commit* c = nullptr;
    git_tree* t = nullptr;
    git_tree_entry* e = nullptr;
    git_blob* b = nullptr;
    // Each step needs the result of the one before, and the chain stops at the first failure.
    // Pointers not reached stay null, which the free calls below accept.
    bool ok = git_oid_fromstr(&id, r.commit.c_str()) == 0 && git_commit_lookup(&c, repo_, &id) == 0 &&
              git_commit_tree(&t, c) == 0 &&
              git_tree_entry_bypath(&e, t, history_path(r.name, r.typ).c_str()) == 0 &&
              git_blob_lookup(&b, repo_, git_tree_entry_id(e)) == 0;
    if (ok) {
        const unsigned char* p = static_cast<const unsigned char*>(git_blob_rawcontent(b));
        // The blob's content belongs to the blob, so it is copied before that is freed.
        out.assign(p, p + git_blob_rawsize(b));
    } else {
        set(err, read_failed(git_repository_path(repo_), git_reason()));
    }
    git_blob_free(b);
    git_tree_entry_free(e);
    git_tree_free(t);
    git_commit_free(c);
    return ok;
}

// ---- writing --------------------------------------------------------------------------------

HistoryWriter::~HistoryWriter() { release(); }

// Closing the descriptor gives up the lock, so other writers can go on from here. Resetting both
// members makes a second call harmless, as when begin() or the destructor follows.
void HistoryWriter::release() {
    if (repo_) git_repository_free(repo_);
    repo_ = nullptr;
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
}

// Prepares one change: open or create the repository, take the lock, bring the branch in line with
// the store file and record foreign changes. After success the lock is held until release(). After
// a failure it may still be held, and the destructor or the next begin() frees it.
bool HistoryWriter::begin(const std::string& store_path, std::string* err) {
    git_setup();
    release();
    store_path_ = store_path;
    dir_ = history_dir(store_path);
    moved_ = false;
    // A repository that another writer is making right now (the store file did not exist yet,
    // so no store lock orders the two) is waited for, as a lock would be.
    for (int waited = 0;; waited += 20) {
        struct stat st;
        if (::stat(dir_.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                set(err, write_failed(dir_, Arg::nested(Problem(Msg::HistoryFileInPlace))));
                return false;
            }
            // A repository that cannot be opened may be half made by another writer, so it is
            // tried again every 20 ms. Once kLockWaitMs has passed, it is reported as damaged.
            if (git_repository_open_bare(&repo_, dir_.c_str()) == 0) break;
            repo_ = nullptr;
            if (waited >= kLockWaitMs) {
                set(err, write_failed(dir_, damaged()));
                return false;
            }
            ::usleep(20000);
            continue;
        }
        git_repository_init_options o = GIT_REPOSITORY_INIT_OPTIONS_INIT;
        o.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKDIR;
        o.initial_head = "main";
        o.description = "Verlauf des Speichers (Zov Floppy)";
        // A folder that a group shares (several users write the store) shares the history too.
        const size_t slash = store_path.rfind('/');
        // The folder of the store file: "/a/hd.prj" gives "/a", "/hd.prj" gives "/" and a bare
        // "hd.prj" gives ".".
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : store_path.substr(0, slash);
        struct stat fs;
        if (::stat(folder.c_str(), &fs) == 0 && (fs.st_mode & S_IWGRP))
            o.mode = GIT_REPOSITORY_INIT_SHARED_GROUP;
        // write_refusal() looks at errno afterwards, so a value left from an earlier call must not
        // be taken for the reason.
        errno = 0;
        if (git_repository_init_ext(&repo_, dir_.c_str(), &o) == 0) break;
        const int e = write_refusal(errno, folder);  // before what was made is taken away (that frees room)
        const Arg why = git_reason();
        repo_ = nullptr;
        const bool no_room = e != 0;
        // If the system did not refuse and the folder is there now, the loop goes round again and
        // takes the opening path above.
        if (!no_room && ::stat(dir_.c_str(), &st) == 0 && waited < kLockWaitMs) {
            ::usleep(20000);  // made by another writer meanwhile: open it once it is whole
            continue;
        }
        // What could not be made is not left behind (a full or read-only folder).
        const std::string rm = dir_;
        std::function<void(const std::string&)> remove_tree = [&](const std::string& p) {
            struct stat ls;
            // lstat() does not follow links, so a symbolic link is removed itself and the folder
            // it points to is left alone.
            if (::lstat(p.c_str(), &ls) != 0) return;
            if (S_ISDIR(ls.st_mode)) {
                if (DIR* d = ::opendir(p.c_str())) {
                    while (dirent* de = ::readdir(d)) {
                        const std::string n = de->d_name;
                        if (n != "." && n != "..") remove_tree(p + "/" + n);
                    }
                    ::closedir(d);
                }
                ::rmdir(p.c_str());
            } else {
                ::unlink(p.c_str());
            }
        };
        remove_tree(rm);
        // A full disk or a read-only folder is said as for the store file itself.
        set(err, no_room ? io_reason(e) : write_failed(dir_, why));
        return false;
    }
    if (!guard_loose_objects(repo_)) {
        set(err, write_failed(dir_, git_reason()));
        return false;
    }
    // The lock comes before the branch is read. Otherwise another writer could move the branch
    // between reading and writing, and its commit would be lost from the history.
    if (!take_lock(dir_, lock_fd_, err)) return false;
    std::string branch;
    if (!read_branch(repo_, branch)) {
        set(err, write_failed(dir_, damaged()));
        return false;
    }
    const FileStamp disk = file_stamp(store_path);
    bool dropped = false;
    if (!realised_head(repo_, branch, disk, head_, dropped)) {
        set(err, write_failed(dir_, damaged()));
        return false;
    }
    // Takes a commit whose store file never arrived off the branch, so the next commit gets the
    // valid one as its parent.
    if (dropped && !write_branch(dir_, head_, err)) return false;
    // Without a store file there is nothing to take in; the first record() starts from the head as
    // it is.
    if (!disk.exists) return true;
    if (!head_.empty()) {
        CommitInfo ci;
        if (!commit_info(repo_, head_, ci)) {
            set(err, write_failed(dir_, damaged()));
            return false;
        }
        if (ci.id.matches(disk)) return true;
    }
    // The store file is not what the newest commit wrote: take it in as it is.
    const int fd = ::open(store_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    ContainerTable t;
    // A file that cannot be read as a store stops the change here, so no commit is made from part
    // of its contents.
    if (fd < 0 || read_container_table(fd, t) != ContainerError::None) {
        if (fd >= 0) ::close(fd);
        set(err, message(Problem(Msg::StoreUnreadable)));
        return false;
    }
    // The buffers are created in full number before the loop, since the items keep pointers into
    // them. Adding them one by one could move the vector while it is being filled.
    std::vector<std::vector<unsigned char>> bufs(t.entries.size());
    std::vector<Item> items;
    items.reserve(t.entries.size());
    for (size_t i = 0; i < t.entries.size(); ++i) {
        bufs[i].resize(t.entries[i].size);
        if (!read_at(fd, t.entries[i].offset, bufs[i].data(), bufs[i].size())) {
            ::close(fd);
            set(err, message(Problem(Msg::StoreUnreadable)));
            return false;
        }
        items.push_back(Item{t.entries[i].name, t.entries[i].typ, bufs[i].data(), bufs[i].size()});
    }
    ::close(fd);
    HistoryNote note;
    // An empty head means that the store had no history yet; otherwise its file was changed by
    // something that did not record it here.
    note.action = head_.empty() ? N_("übernommen") : N_("außerhalb geändert");
    note.source = store_path;
    // With all set to true, programs of the last commit that are missing from the file are
    // recorded as deleted.
    const bool ok = record(items, {}, true, note, file_stamp(store_path), err);
    moved_ = false;  // a later undo() leaves this commit: it describes the file that is there
    return ok;
}

// Makes one commit from the given programs. present holds new contents and absent the names to
// delete; with all, present is the complete store and whatever else the last commit had counts as
// deleted. written describes the store file this commit belongs to, which begin() and open() later
// look for on disk.
bool HistoryWriter::record(const std::vector<Item>& present, const std::set<std::string>& absent, bool all,
                           const HistoryNote& note, const FileStamp& written, std::string* err) {
    // Both stay null for the first commit, and the free calls in cleanup() accept that.
    git_commit* parent = nullptr;
    git_tree* base = nullptr;
    auto cleanup = [&]() {
        git_tree_free(base);
        git_commit_free(parent);
    };
    if (!head_.empty()) {
        git_oid pid;
        if (git_oid_fromstr(&pid, head_.c_str()) < 0 || git_commit_lookup(&parent, repo_, &pid) < 0 ||
            git_commit_tree(&base, parent) < 0) {
            cleanup();
            set(err, write_failed(dir_, damaged()));
            return false;
        }
    }
    // For a complete store the old tree is read once into a map. For a few programs each is looked
    // up by itself, which leaves the rest of the tree unread.
    std::map<std::string, TreeProgram> old_all;
    if (all) all_programs(repo_, base, old_all);
    auto old_of = [&](const std::string& name) {
        if (all) {
            auto it = old_all.find(name);
            return it == old_all.end() ? TreeProgram{} : it->second;
        }
        return find_program(repo_, base, name);
    };
    git_odb* odb = nullptr;
    if (git_repository_odb(&odb, repo_) < 0) {
        cleanup();
        set(err, write_failed(dir_, git_reason()));
        return false;
    }
    // Which programs change, and their new blobs (hashed first, written only when new).
    struct Change {
        // One program that changes. path is empty and size is -1 for a deletion; old_path is empty
        // for a new program.
        std::string op, name, path, old_path, source;
        char typ;
        long long size;
        git_oid id;
    };
    std::vector<Change> changes;
    std::set<std::string> seen;
    // A source given for this very name goes before the note's general one. A rename uses this to
    // give the old and the new name different texts.
    auto source_of = [&](const std::string& name) {
        auto it = note.sources.find(name);
        return it != note.sources.end() ? it->second : note.source;
    };
    for (const Item& it : present) {
        // If a name occurs twice in present, the first item counts and later ones are skipped.
        if (!seen.insert(it.name).second) continue;
        git_oid id;
        git_odb_hash(&id, it.data, it.size, GIT_OBJECT_BLOB);
        const TreeProgram old = old_of(it.name);
        // Equal content under an equal type is no change. The type has to be compared as well,
        // because it is part of the path and not of the blob's hash.
        if (old.found && old.typ == it.typ && git_oid_equal(&old.id, &id)) continue;
        Change c{old.found ? "geändert" : "neu",
                 it.name,
                 history_path(it.name, it.typ),
                 old.found ? old.path : "",
                 source_of(it.name),
                 it.typ,
                 static_cast<long long>(it.size),
                 id};
        changes.push_back(std::move(c));
    }
    std::set<std::string> gone = absent;
    if (all)
        for (const auto& kv : old_all)
            if (!seen.count(kv.first)) gone.insert(kv.first);
    for (const std::string& name : gone) {
        // A name found in both lists counts as present, so a program replaced under its own name
        // is not recorded as deleted.
        if (seen.count(name)) continue;
        const TreeProgram old = old_of(name);
        if (!old.found) continue;
        changes.push_back(Change{"gelöscht", name, "", old.path, source_of(name), old.typ, -1, old.id});
    }
    // Nothing differs from the last commit, so none is made; head and branch stay where they are.
    if (changes.empty()) {
        git_odb_free(odb);
        cleanup();
        return true;
    }
    // The blobs. Many at once (a store taken in): unflushed, then one flush of the file system.
    size_t new_blobs = 0;
    for (const Change& c : changes)
        if (c.size >= 0) ++new_blobs;
    // Deletions do not count. 64 blobs are still flushed one by one, 65 go the bulk way.
    const bool bulk = new_blobs > kBulkObjects;
    if (bulk) git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 0);
    bool ok = true;
    Arg why;  // the reason of a failed write
    for (const Change& c : changes) {
        // Blobs that git already has are not written again, which happens for instance when an old
        // revision is restored.
        if (c.size < 0 || git_odb_exists(odb, &c.id)) continue;
        const Item* src = nullptr;
        for (const Item& it : present)
            if (it.name == c.name) {
                src = &it;
                break;
            }
        git_oid wid;
        if (!src || git_odb_write(&wid, odb, src->data, src->size, GIT_OBJECT_BLOB) < 0) {
            // errno is read at once, as write_refusal() needs the value from the failed call
            // before another one changes it.
            why = write_reason(errno, dir_);
            ok = false;
            break;
        }
    }
    if (bulk) {
        // Flushing is switched back on before the result is checked, so a failed write cannot
        // leave it off for the rest of the process.
        git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 1);
        const int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The flush comes before tree, commit and branch are written, so the branch does not come
        // to name blobs that a crash could still take away.
        if (ok && (dfd < 0 || ::syncfs(dfd) != 0)) {
            why = Arg::nested(io_problem(errno));
            ok = false;
        }
        if (dfd >= 0) ::close(dfd);
    }
    git_odb_free(odb);
    if (!ok) {
        cleanup();
        set(err, write_failed(dir_, why));
        return false;
    }
    // The new tree: only the changed programs' folders are rewritten.
    std::vector<git_tree_update> ups;
    std::vector<std::string> keep;  // paths outlive the updates
    keep.reserve(changes.size() * 2);
    for (const Change& c : changes) {
        // Covers deletions, where path is empty, and changes of type. If AB goes from type 1 to 2,
        // its AB.prog is removed here and AB.uprog is added below, so no program is left in the
        // tree twice.
        if (!c.old_path.empty() && c.old_path != c.path) {
            keep.push_back(c.old_path);
            git_tree_update u{};
            u.action = GIT_TREE_UPDATE_REMOVE;
            ups.push_back(u);
        }
        if (c.size >= 0) {
            keep.push_back(c.path);
            git_tree_update u{};
            u.action = GIT_TREE_UPDATE_UPSERT;
            u.id = c.id;
            u.filemode = GIT_FILEMODE_BLOB;
            ups.push_back(u);
        }
    }
    // The path pointers are set after keep is complete. keep and ups grow together, so equal
    // indexes belong together; a change of type uses two of them, which is why twice the number
    // was reserved.
    for (size_t i = 0; i < ups.size(); ++i) ups[i].path = keep[i].c_str();
    git_tree* empty = nullptr;
    // git_tree_create_updated() needs a tree to start from, so the first commit builds on an empty
    // one written here.
    if (!base) {
        git_treebuilder* tb = nullptr;
        git_oid eid;
        if (git_treebuilder_new(&tb, repo_, nullptr) < 0 || git_treebuilder_write(&eid, tb) < 0 ||
            git_tree_lookup(&empty, repo_, &eid) < 0) {
            why = write_reason(errno, dir_);
            git_treebuilder_free(tb);
            cleanup();
            set(err, write_failed(dir_, why));
            return false;
        }
        git_treebuilder_free(tb);
    }
    git_oid tree_id;
    git_tree* tree = nullptr;
    if (git_tree_create_updated(&tree_id, repo_, base ? base : empty, ups.size(), ups.data()) < 0 ||
        git_tree_lookup(&tree, repo_, &tree_id) < 0) {
        why = write_reason(errno, dir_);
        git_tree_free(empty);
        cleanup();
        set(err, write_failed(dir_, why));
        return false;
    }
    git_tree_free(empty);
    // The message.
    const std::string user = history_user(), host = history_host();
    const std::string action = one_line(note.action.empty() ? N_("Änderung") : note.action);
    std::string msg = action + ":";
    // The subject names at most five programs. With seven changes it shows the first five and then
    // " (7 Programme)".
    for (size_t i = 0; i < changes.size() && i < 5; ++i) msg += " " + history_escape(changes[i].name);
    if (changes.size() > 5) msg += " (" + std::to_string(changes.size()) + " Programme)";
    // parse_message() reads these lines back by their prefixes, so wording and order of the fields
    // are a file format. The text before the empty line is for people and other git tools.
    msg += "\n\nAktion: " + action + "\nBenutzer: " + user + "\nRechner: " + host + "\n" +
           identity_line(written) + "\n";
    for (const Change& c : changes) {
        // Five words in fixed order: operation, name, type, size, source. field() keeps blanks out
        // of name and source; a deletion has "-" as its size.
        msg += "Programm: " + c.op + " " + field(c.name) + " " +
               std::to_string(static_cast<unsigned char>(c.typ)) + " " +
               (c.size < 0 ? std::string("-") : std::to_string(c.size)) + " " + field(c.source) + "\n";
    }
    git_signature* sig = nullptr;
    git_oid cid;
    const git_commit* parents[1] = {parent};
    // The commit is created without naming a reference, so at this point no branch leads to it. A
    // failure up to here leaves at most unused objects behind.
    ok = git_signature_now(&sig, user.c_str(), (user + "@" + host).c_str()) == 0 &&
         git_commit_create(&cid, repo_, nullptr, sig, sig, "UTF-8", msg.c_str(), tree, parent ? 1 : 0,
                           parents) == 0;
    if (!ok) why = write_reason(errno, dir_);
    git_signature_free(sig);
    git_tree_free(tree);
    cleanup();
    if (!ok) {
        set(err, write_failed(dir_, why));
        return false;
    }
    const std::string hex = hex_of(cid);
    // Moving the branch is the last step and makes the commit visible to readers. By then the
    // blobs, the tree and the commit have been written.
    if (!write_branch(dir_, hex, err)) return false;
    // The former head is kept for undo(), which can go back by this one commit. moved_ says that
    // there is such a step.
    before_ = head_;
    head_ = hex;
    moved_ = true;
    return true;
}

void HistoryWriter::undo() {
    // Does nothing unless record() has moved the branch since begin(), so it may be called after
    // any failure to save the store. An empty before_ removes the branch again after a first
    // commit.
    if (!moved_) return;
    std::string e;
    if (write_branch(dir_, before_, &e)) {
        head_ = before_;
        moved_ = false;
    }
    // A branch that cannot be moved back is found by the next reader or writer: its store file
    // is not there.
}

}  // namespace zov

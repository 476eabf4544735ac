// Costs of the core's work against the cost of the bytes it moves, measured side by side:
// - reading a full 1.44 MB disk image into a store vs. reading its sectors raw;
// - writing that store onto a formatted image vs. writing every sector raw;
// - opening / saving an HD store of 10,000 programs vs. one read / one write of its file;
// - finding every occurrence of a word with find-next vs. one plain byte search pass;
// - memory held by the open HD store vs. its file size;
// - copying a program into the HD store (one locked transaction, with and without re-reading
//   a file that another program changed) vs. copying the file;
// - comparing two 1 MB programs and renumbering 40,000 lines, in the core and as `zovdisk diff` /
//   `zovdisk renumber`, vs. diff(1), cmp, cat and dd of the same files;
// - `zovdisk prj put` and `zovdisk prj ls` on the 10,000-program store vs. dd and cat of it;
// - copying a program into that store with its history kept vs. without; `zovdisk log` of a
//   history of 10,000 programs and 50,000 revisions vs. `git log` of the same repository.
//
// Each case has its reference as a benchmark of the same name with the suffix "_Ref";
// scripts/bench pairs them into one table.
//
//   bench_core --make-store PATH [N]   writes an HD store file of N programs (10,000) and exits.
//   bench_core --make-history PATH [N REVS]   the same store with a history of REVS revisions
//                                    (50,000): N taken in, then one program changed per commit.
#include "app/memory.h"
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "app/fileio.h"
#include "project/store.h"
#include "disk/FloppyDisk.h"
#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/reader.h"
#include "disk/sector_device.h"
#include "disk/stick.h"
#include "disk/writer.h"
#include "editor/compare.h"
#include "editor/progfile.h"
#include "editor/regexsearch.h"
#include "editor/renumber.h"
#include "editor/textsearch.h"
#include "project/container.h"
#include "project/history.h"
#include <git2.h>
#ifdef ZOV_BENCH_STORE_CLASS
#include "project/projekt.h"
#endif

// ---- allocation counting: live and peak bytes of the heap, through operator new -------------
namespace {
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* counted_alloc(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) return nullptr;
    const long long now = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
    return p;
}
void counted_free(void* p) {
    if (!p) return;
    g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

void* operator new(size_t n) {
    void* p = counted_alloc(n);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

namespace {

constexpr int kPrograms = 10000;

std::string g_dir;  // scratch directory for the image and store files

std::string scratch(const char* name) { return g_dir + "/" + name; }

// ---- test data --------------------------------------------------------------------------------

// Program text of about `bytes` bytes: block numbers, moves and comments.
std::string program_text(size_t bytes, int seed) {
    std::string t;
    t.reserve(bytes + 64);
    for (int i = 0; t.size() < bytes; ++i) {
        t += "N" + std::to_string(i * 10) + " G01 X" + std::to_string((i * 7 + seed) % 400) + ".5 Y-" +
             std::to_string((i + seed) % 97) + " F200";
        if (i % 4 == 0) t += " ;Kontur " + std::to_string(i);
        t += "\n";
    }
    t.resize(bytes);
    return t;
}

std::string program_name(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "PRG%08d", i);  // 11 characters
    return buf;
}

// 10,000 store records of about 4 KB each, built by the program file code.
zov::Container hd_store(int programs = kPrograms) {
    zov::Container c;
    c.projektname = "HD";
    c.entries.reserve(static_cast<size_t>(programs));
    const std::string header(53, ' ');
    for (int i = 0; i < programs; ++i) {
        zov::ContainerEntry e;
        e.name = program_name(i);
        e.typ = (i % 5 == 0) ? 2 : 1;
        e.data = zov::build_store_record(header.data(), static_cast<int>(header.size()), e.typ,
                                         program_text(3900 + (i % 7) * 50, i));
        c.entries.push_back(std::move(e));
    }
    return c;
}

bool write_plain(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A 1.44 MB disk on which every index entry and every data unit is used: 192 entries over
// 688 units, 112 files of four units and 80 of three.
std::vector<zov::WriteFile> full_disk_files() {
    const zov::Geometry* g = zov::geometry(2);
    const int entries = g->index_entries();
    const int units = g->units();
    const int four = units - 3 * entries;
    std::vector<zov::WriteFile> files;
    for (int i = 0; i < entries; ++i) {
        zov::WriteFile f;
        char name[12];
        std::snprintf(name, sizeof name, "DISK%04d", i);
        f.name = name;
        f.typ = 1;
        const size_t len = static_cast<size_t>((i < four ? 4 : 3) * zov::UNIT_SIZE);
        std::string text = program_text(len, i);
        f.data.assign(text.begin(), text.end());
        files.push_back(std::move(f));
    }
    return files;
}

const std::string& full_image() {
    static std::string path;
    if (!path.empty()) return path;
    path = scratch("full.img");
    zov::format_image_file(path, 2);
    zov::PathDevice dev(path);
    const zov::WritePlan plan = zov::plan_write(full_disk_files(), 2);
    if (!plan.fits() || plan.units_used != 688 || plan.entries.size() != 192)
        std::fprintf(stderr, "bench: the full disk does not use every unit and entry\n");
    zov::write_disk(dev, 2, full_disk_files());
    CFloppyDisk::CloseFloppyDisk();
    return path;
}

const std::string& hd_file() {
    static std::string path;
    if (!path.empty()) return path;
    path = scratch("hd.prj");
    if (!zov::save_container(path, hd_store()))
        std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
    return path;
}

void set_bytes(benchmark::State& state, long long bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// ---- disk image: read ----------------------------------------------------------------------
// These rows time the core alone. What the user waits for in the window is timed by the window
// benchmark: "Diskette einlesen" and "auf Diskette speichern" of a full 1.44 MB image (a project
// that fills every data unit), from the menu command until the window is quiet again (progress
// window, store, floppy.prj, tree and editor lines included), side by side with `zovdisk read`
// and `zovdisk write` of the same image as whole processes; target: at most 3 times those.

void BM_DiskRead(benchmark::State& state) {
    const std::string& img = full_image();
    zov::PathDevice dev(img);
    size_t files = 0, bytes = 0;
    for (auto _ : state) {
        zov::ReadResult r = zov::read_disk(dev, 2);
        files = r.disk_files.size();
        bytes = 0;
        for (const auto& f : r.disk_files) bytes += f.data.size();
        benchmark::DoNotOptimize(r);
    }
    CFloppyDisk::CloseFloppyDisk();
    state.counters["files"] = static_cast<double>(files);
    state.counters["data_bytes"] = static_cast<double>(bytes);
    set_bytes(state, 1474560);
}

void BM_DiskRead_Ref(benchmark::State& state) {
    const std::string& img = full_image();
    zov::PathDevice dev(img);
    unsigned char buf[512];
    for (auto _ : state) {
        for (int L = 0; L < 2880; ++L) dev.read(L, buf);
        benchmark::DoNotOptimize(buf);
    }
    CFloppyDisk::CloseFloppyDisk();
    set_bytes(state, 1474560);
}

// What fresh memory costs here: 1.44 MB of new pages touched once (the store of a read disk
// needs this many). On virtual machines a page fault can cost far more than the read itself.
void BM_FreshMemory(benchmark::State& state) {
    const size_t n = 1474560;
    for (auto _ : state) {
        void* m = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        auto* p = static_cast<volatile unsigned char*>(m);
        for (size_t i = 0; i < n; i += 4096) p[i] = 1;
        munmap(m, n);
    }
    set_bytes(state, static_cast<long long>(n));
}

// ---- disk image: write ---------------------------------------------------------------------

void BM_DiskWrite(benchmark::State& state) {
    const std::string& img = full_image();
    zov::PathDevice src(img);
    const zov::ReadResult store = zov::read_disk(src, 2);
    CFloppyDisk::CloseFloppyDisk();
    const std::string target = scratch("write.img");
    zov::format_image_file(target, 2);
    zov::PathDevice dev(target);
    for (auto _ : state) {
        std::vector<zov::WriteFile> files;
        files.reserve(store.disk_files.size());
        for (const auto& f : store.disk_files) files.push_back(zov::WriteFile{f.name, f.typ, f.data});
        const zov::WriteResult r = zov::write_disk(dev, 2, files);
        if (r.status != zov::WriteStatus::Ok) state.SkipWithError("write_disk failed");
    }
    CFloppyDisk::CloseFloppyDisk();
    set_bytes(state, 1474560);
}

void BM_DiskWrite_Ref(benchmark::State& state) {
    const std::string target = scratch("write.img");
    zov::format_image_file(target, 2);
    zov::PathDevice dev(target);
    unsigned char buf[512];
    std::memset(buf, 0x5A, sizeof buf);
    for (auto _ : state) {
        for (int L = 0; L < 2880; ++L) dev.write(L, buf);
        if (!dev.flush()) state.SkipWithError("flush failed");
    }
    CFloppyDisk::CloseFloppyDisk();
    set_bytes(state, 1474560);
}

// ---- HD store: open and save -----------------------------------------------------------------

#ifdef ZOV_BENCH_STORE_CLASS
void BM_StoreOpen(benchmark::State& state) {
    const std::string& path = hd_file();
    for (auto _ : state) {
        Projekt_files p(0, 1, 2);
        if (!p.open(path.c_str()) || p.getDatenanz() != kPrograms) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(p.daten);
    }
    set_bytes(state, zov::file_size(path));
}

void BM_StoreSave(benchmark::State& state) {
    const std::string& path = hd_file();
    Projekt_files p(0, 1, 2);
    if (!p.open(path.c_str())) state.SkipWithError("open failed");
    const std::string target = scratch("hd_saved.prj");
    for (auto _ : state)
        if (!p.save_as(target.c_str())) state.SkipWithError("save failed");
    set_bytes(state, zov::file_size(path));
}

// Heap bytes the open store holds (live after open) and the most it held while opening; `lazy`:
// as the window opens the HD store, its table only.
void store_memory(benchmark::State& state, bool lazy) {
    const std::string& path = hd_file();
    long long live = 0, peak = 0;
    for (auto _ : state) {
        const long long before = g_live.load();
        g_peak.store(before);
        auto* p = new Projekt_files(0, 1, 2);
        p->setlazy(lazy);
        p->open(path.c_str());
        live = g_live.load() - before;
        peak = g_peak.load() - before;
        delete p;
    }
    state.counters["live_bytes"] = static_cast<double>(live);
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["file_bytes"] = static_cast<double>(zov::file_size(path));
}

void BM_StoreMemory(benchmark::State& state) { store_memory(state, false); }

// The HD store as the window opens it: its table only; programs are read when opened.
void BM_StoreOpenLazy(benchmark::State& state) {
    const std::string& path = hd_file();
    for (auto _ : state) {
        Projekt_files p(0, 1, 2);
        p.setlazy(true);
        if (!p.open(path.c_str()) || p.getDatenanz() != kPrograms) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(p.daten);
    }
    set_bytes(state, zov::file_size(path));
}

void BM_StoreMemoryLazy(benchmark::State& state) { store_memory(state, true); }
#endif

// Copying one program into the 10,000-program HD store as the window does it: one transaction
// (lock, re-read when changed, add, write, unlock). Arg 1: another program changed hd.prj
// before each copy (outside the timed region), so every copy re-reads the table first.
void BM_HdCopy(benchmark::State& state) {
    const std::string target = scratch("hd_tx.prj");
    {
        std::vector<unsigned char> bytes;
        zov::read_file(hd_file(), bytes);
        zov::write_file_atomic(target, bytes.data(), bytes.size());
    }
    zov::Store window, other;
    window.set_lazy(true);
    other.set_lazy(true);
    window.open(target, true);
    const std::string header(53, ' ');
    const std::vector<unsigned char> prog =
        zov::build_store_record(header.data(), static_cast<int>(header.size()), 1, program_text(4000, 7));
    int n = 0;
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            other.transact(target, [&](zov::Store& s) {
                s.add("OTHER", 1, prog);
                s.order();
                return true;
            });
            state.ResumeTiming();
        }
        const zov::Store::TxResult r = window.transact(target, [&](zov::Store& s) {
            s.add(n++ % 2 ? "NEU1" : "NEU2", 1, prog);
            s.order();
            return true;
        });
        if (r != zov::Store::TxResult::Done || window.reread() != (state.range(0) != 0))
            state.SkipWithError("copy failed");
    }
    set_bytes(state, zov::file_size(target));
}

// The same copy into a store that keeps its history (project/history.h): each copy also writes
// the program's revision (blob, two trees, commit, branch, each flushed) before the store file
// takes the old one's place. The history is made (the 10,000 programs taken in) before timing.
void BM_HdCopyHistory(benchmark::State& state) {
    const std::string target = scratch("hd_hist.prj");
    {
        std::vector<unsigned char> bytes;
        zov::read_file(hd_file(), bytes);
        zov::write_file_atomic(target, bytes.data(), bytes.size());
    }
    zov::Store window;
    window.set_lazy(true);
    window.set_history(true);
    window.open(target, true);
    const std::string header(53, ' ');
    const std::vector<unsigned char> prog =
        zov::build_store_record(header.data(), static_cast<int>(header.size()), 1, program_text(4000, 7));
    auto copy = [&](const char* name) {
        window.note.action = "Kopieren nach HD";
        window.note.source = "bench";
        return window.transact(target, [&](zov::Store& s) {
            s.add(name, 1, prog);
            s.order();
            return true;
        });
    };
    if (copy("NEU0") != zov::Store::TxResult::Done) state.SkipWithError("history not made");
    int n = 0;
    for (auto _ : state)
        if (copy(n++ % 2 ? "NEU1" : "NEU2") != zov::Store::TxResult::Done) state.SkipWithError("copy failed");
    set_bytes(state, zov::file_size(target));
}

// The codec alone: container file into entries, entries into a container file.
void BM_ContainerLoad(benchmark::State& state) {
    const std::string& path = hd_file();
    for (auto _ : state) {
        zov::Container c;
        if (zov::load_container(path, c) != zov::ContainerError::None) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(c);
    }
    set_bytes(state, zov::file_size(path));
}

void BM_ContainerSave(benchmark::State& state) {
    const std::string& path = hd_file();
    zov::Container c;
    zov::load_container(path, c);
    const std::string target = scratch("hd_codec.prj");
    for (auto _ : state)
        if (!zov::save_container(target, c)) state.SkipWithError("save failed");
    set_bytes(state, zov::file_size(path));
}

// Reference for opening: the file into memory in one read.
void BM_StoreOpen_Ref(benchmark::State& state) {
    const std::string& path = hd_file();
    const long long size = zov::file_size(path);
    for (auto _ : state) {
        std::vector<unsigned char> buf(static_cast<size_t>(size));
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        ::close(fd);
        if (n != size) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buf.data());
    }
    set_bytes(state, size);
}

// Reference for saving: the same bytes with one write and one flush.
void BM_StoreSave_Ref(benchmark::State& state) {
    const std::string& path = hd_file();
    std::vector<unsigned char> bytes;
    zov::read_file(path, bytes);
    const std::string target = scratch("hd_plain.prj");
    for (auto _ : state) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        const int s = ::fsync(fd);
        ::close(fd);
        if (n != static_cast<ssize_t>(bytes.size()) || s != 0) state.SkipWithError("write failed");
    }
    set_bytes(state, static_cast<long long>(bytes.size()));
}

// ---- find-next over 1 MB -------------------------------------------------------------------

const std::string& search_text() {
    static const std::string t = program_text(1024 * 1024, 3);
    return t;
}
const char kWord[] = "Kontur";

// Every occurrence, one find-next after the other from the last match (case sensitive and not).
void BM_FindAll(benchmark::State& state) {
    const std::string& t = search_text();
    const std::string w = kWord;
    const bool cs = state.range(0) != 0;
    long found = 0;
    for (auto _ : state) {
        found = 0;
        for (long at = zov::s_search(t, w, -1, cs, true); at >= 0; at = zov::s_search(t, w, at, cs, true))
            ++found;
    }
    state.counters["matches"] = static_cast<double>(found);
    set_bytes(state, static_cast<long long>(t.size()));
}

// Reference: one pass of a plain byte search (memmem) over the text.
void BM_FindAll_Ref(benchmark::State& state) {
    const std::string& t = search_text();
    const size_t m = std::strlen(kWord);
    long found = 0;
    for (auto _ : state) {
        found = 0;
        const char* p = t.data();
        const char* end = t.data() + t.size();
        while (const void* hit = memmem(p, static_cast<size_t>(end - p), kWord, m)) {
            ++found;
            p = static_cast<const char*>(hit) + 1;
        }
    }
    state.counters["matches"] = static_cast<double>(found);
    set_bytes(state, static_cast<long long>(t.size()));
}

// Every match of a regular expression, one find-next after the other, as the find dialog's
// "Reguläre Ausdrücke" goes through the text (the pattern compiled once per search, as there).
// 0: the word as a pattern; 1: a pattern with groups and repetition; 2: a pattern that takes a
// backtracking matcher exponential time on every line, with no match in the text.
void BM_RegexFindAll(benchmark::State& state) {
    const std::string& t = search_text();
    static const char* const patterns[] = {"Kontur", "X-?(\\d+)\\.(\\d+)", "(N|\\d|\\s|[A-Z]+)+Q"};
    const char* pattern = patterns[state.range(0)];
    long found = 0;
    for (auto _ : state) {
        found = 0;
        long at = -1, len = 0;
        zov::RegexSearch re;
        if (!re.compile(pattern, true)) state.SkipWithError("pattern refused");
        for (long start = -1; re.find(t, start, true, at, len); start = at) {
            ++found;
            re.compile(pattern, true);
        }
    }
    state.counters["matches"] = static_cast<double>(found);
    set_bytes(state, static_cast<long long>(t.size()));
}

BENCHMARK(BM_DiskRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiskRead_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreshMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiskWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiskWrite_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ZOV_BENCH_STORE_CLASS
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreOpenLazy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreMemoryLazy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_StoreOpen_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreSave_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HdCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HdCopyHistory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContainerLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContainerSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindAll)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAll_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexFindAll)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- editor tools and the command line: diff, renumber, copy to the HD store, listing -------
// The core work and the whole `zovdisk` process, each against what the user would compare it
// with: diff(1), cmp and cat of the same files, copying the file with dd (read, write, flush).
// Processes are started with posix_spawn (not fork), so this process's size costs nothing;
// their standard output goes to /dev/null.

// The zovdisk of this build: $ZOV_BENCH_ZOVDISK, else the one beside the bench folder.
const std::string& zovdisk_path() {
    static std::string path;
    if (!path.empty()) return path;
    if (const char* p = std::getenv("ZOV_BENCH_ZOVDISK"); p && *p) return path = p;
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    exe = exe.substr(0, exe.rfind('/'));
    return path = exe.substr(0, exe.rfind('/')) + "/zovdisk";
}

// Runs `argv` (found on PATH) to its end; true when it ended with exit status `ok`. `max_rss`
// gets the most memory the process held (bytes).
bool run_process(const std::vector<std::string>& argv, int ok = 0, double* max_rss = nullptr) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> a;
    for (const std::string& x : argv) a.push_back(const_cast<char*>(x.c_str()));
    a.push_back(nullptr);
    pid_t pid = 0;
    const int e = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) return false;
    int status = 0;
    struct rusage ru {};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {}
    if (max_rss) *max_rss = static_cast<double>(ru.ru_maxrss) * 1024;
    return WIFEXITED(status) && WEXITSTATUS(status) == ok;
}

// One timed process per iteration; `before` runs untimed ahead of each (putting a file back).
void time_process(benchmark::State& state, const std::function<std::vector<std::string>()>& argv, int ok = 0,
                  const std::function<void()>& before = nullptr, bool memory = false) {
    if (::access(zovdisk_path().c_str(), X_OK) != 0) {
        state.SkipWithError(("no zovdisk at " + zovdisk_path()).c_str());
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        if (before) {
            state.PauseTiming();
            before();
            state.ResumeTiming();
        }
        const std::vector<std::string> a = argv();
        double rss = 0;
        if (!run_process(a, ok, &rss)) {
            state.SkipWithError((a[0] + " " + a[1] + " failed").c_str());
            break;
        }
        peak = std::max(peak, rss);
    }
    if (memory) state.counters["peak_bytes"] = peak;
}

std::string write_prog(const char* name, const std::string& text) {
    const std::string header(53, ' ');
    const std::string path = scratch(name);
    if (!write_plain(path, zov::build_program_file(header.data(), static_cast<int>(header.size()), 1, text)))
        std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
    return path;
}

// The text up to and including its `lines`-th line feed.
std::string first_lines(const std::string& t, int lines) {
    size_t at = 0;
    for (int i = 0; i < lines && at != std::string::npos; ++i) at = t.find('\n', at) + 1;
    return t.substr(0, at);
}

// Two 1 MB programs; the second has 1,000 lines changed, spread evenly over the text.
struct DiffPair {
    std::string a, b, path_a, path_b;
};
const DiffPair& diff_pair() {
    static DiffPair d;
    if (!d.path_a.empty()) return d;
    d.a = program_text(1024 * 1024, 11);
    std::vector<std::string> lines;
    for (size_t at = 0; at < d.a.size();) {
        size_t nl = d.a.find('\n', at);
        nl = nl == std::string::npos ? d.a.size() : nl + 1;
        lines.push_back(d.a.substr(at, nl - at));
        at = nl;
    }
    const size_t step = lines.size() / 1000;
    for (size_t i = 0; i < 1000; ++i) {
        std::string& l = lines[i * step + step / 2];
        l.insert(l.size() - 1, i % 2 ? " M08" : " S1200");
    }
    for (const std::string& l : lines) d.b += l;
    d.path_a = write_prog("diff_a.prog", d.a);
    d.path_b = write_prog("diff_b.prog", d.b);
    return d;
}

void BM_Diff(benchmark::State& state) {
    const DiffPair& d = diff_pair();
    size_t out = 0;
    long changed = 0;
    for (auto _ : state) {
        const zov::TextComparison c = zov::compare_texts(d.a, d.b);
        const std::string u = zov::unified_diff(c, d.path_a, d.path_b);
        out = u.size();
        changed = c.changed + c.removed + c.added;
    }
    if (changed < 1000) state.SkipWithError("the comparison missed changed lines");
    state.counters["rows_differing"] = static_cast<double>(changed);
    state.counters["diff_bytes"] = static_cast<double>(out);
}

// For scale: reading both files.
void BM_Diff_Ref(benchmark::State& state) {
    const DiffPair& d = diff_pair();
    std::vector<unsigned char> a, b;
    for (auto _ : state)
        if (!zov::read_file(d.path_a, a) || !zov::read_file(d.path_b, b)) state.SkipWithError("read failed");
}

void BM_ZovdiskDiff(benchmark::State& state) {
    const DiffPair& d = diff_pair();
    time_process(
        state,
        [&] {
            return std::vector<std::string>{zovdisk_path(), "diff", d.path_a, d.path_b};
        },
        1);
}
void BM_GnuDiff(benchmark::State& state) {
    const DiffPair& d = diff_pair();
    time_process(
        state,
        [&] {
            return std::vector<std::string>{"diff", "-a", "-u", d.path_a, d.path_b};
        },
        1);
}
void BM_Cmp(benchmark::State& state) {
    const DiffPair& d = diff_pair();
    time_process(
        state,
        [&] {
            return std::vector<std::string>{"cmp", "-s", d.path_a, d.path_b};
        },
        1);
}
void BM_CatBoth(benchmark::State& state) {
    const DiffPair& d = diff_pair();
    time_process(state, [&] { return std::vector<std::string>{"cat", d.path_a, d.path_b}; });
}

// Two unrelated CAM programs of 16 MB each: random moves, with a few lines both share many times
// ("G0 Z5.", tool changes). The comparison's time and memory against diff(1) on the same files.
struct LargeDiffPair {
    std::string path_a, path_b;
};
const LargeDiffPair& large_diff_pair() {
    static LargeDiffPair d;
    if (!d.path_a.empty()) return d;
    for (int side = 0; side < 2; ++side) {
        std::string t;
        t.reserve(16u << 20);
        uint32_t r = 12345u + 977u * static_cast<uint32_t>(side);
        auto next = [&r]() { return r = r * 1664525u + 1013904223u, r >> 8; };
        char buf[96];
        while (t.size() < (16u << 20)) {
            const uint32_t k = next() % 100;
            if (k < 5) {
                t += "G0 Z5.\n";
            } else if (k < 7) {
                std::snprintf(buf, sizeof buf, "T%u M6\n", 1 + next() % 12);
                t += buf;
            } else {
                std::snprintf(buf, sizeof buf, "G1 X%.3f Y%.3f Z%.3f F%u\n", (next() % 400000) / 1000.0,
                              (next() % 400000) / 1000.0, -static_cast<double>(next() % 5000) / 1000.0,
                              100 * (1 + next() % 3));
                t += buf;
            }
        }
        const std::string path = scratch(side ? "diff_large_b.nc" : "diff_large_a.nc");
        if (!write_plain(path, std::vector<unsigned char>(t.begin(), t.end())))
            std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
        (side ? d.path_b : d.path_a) = path;
    }
    return d;
}
void BM_ZovdiskDiffLarge(benchmark::State& state) {
    const LargeDiffPair& d = large_diff_pair();
    time_process(
        state, [&] { return std::vector<std::string>{zovdisk_path(), "diff", d.path_a, d.path_b}; }, 1, nullptr,
        true);
}
void BM_GnuDiffLarge(benchmark::State& state) {
    const LargeDiffPair& d = large_diff_pair();
    time_process(
        state, [&] { return std::vector<std::string>{"diff", "-a", "-u", d.path_a, d.path_b}; }, 1, nullptr, true);
}

// CAM output of 180,000 lines (about 4 MB): pockets cleared in a zigzag with spaces inside words
// as some post-processors write them, finished with arcs, a tool change with a comment per pocket,
// G28 at the end.
const std::string& cam_file() {
    static std::string path;
    if (!path.empty()) return path;
    std::string t = "%\nO2000 (TASCHEN)\nG21 G90 G17\n";
    int lines = 3;
    char buf[96];
    for (int pocket = 0; lines < 180000 - 5; ++pocket) {
        const double x0 = (pocket % 20) * 60.0, y0 = (pocket / 20 % 20) * 60.0;
        std::snprintf(buf, sizeof buf, "(FRAESER D%d)\nT%d M6\nG0 X %.3f Y %.3f Z5.\nG1 Z -2. F 300.\n",
                      4 + pocket % 8, 1 + pocket % 8, x0, y0);
        t += buf;
        lines += 4;
        for (int k = 0; k < 200 && lines < 180000 - 5; ++k, ++lines) {
            std::snprintf(buf, sizeof buf, "G1 X %.3f Y %.3f\n", x0 + (k % 2) * 40.0, y0 + k * 0.2);
            t += buf;
        }
        std::snprintf(buf, sizeof buf, "G3 X %.3f Y %.3f I -20. J 0.\nG0 Z5.\n", x0, y0 + 40.0);
        t += buf;
        lines += 2;
    }
    t += "G91 G28 Z0.\nG28 X0. Y0.\nM30\n%\n";
    path = scratch("cam_180k.nc");
    if (!write_plain(path, std::vector<unsigned char>(t.begin(), t.end())))
        std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
    return path;
}

// `zovdisk plot --info` of it: the user waits for the process to print limits, time and tools.
void BM_ZovdiskPlotInfo(benchmark::State& state) {
    const std::string& path = cam_file();
    time_process(state, [&] { return std::vector<std::string>{zovdisk_path(), "plot", path, "--info"}; });
}
// What it is compared with: reading the file (cat as a process).
void BM_CatCamFile(benchmark::State& state) {
    const std::string& path = cam_file();
    time_process(state, [&] { return std::vector<std::string>{"cat", path}; });
}

// A program of 40,000 lines numbered N0, N10, ...: renumbering from 10 changes every line.
struct RenumberFile {
    std::string text, path, original;
    std::vector<unsigned char> bytes;
};
const RenumberFile& renumber_file() {
    static RenumberFile r;
    if (!r.path.empty()) return r;
    r.text = first_lines(program_text(40000 * 40, 5), 40000);
    r.original = write_prog("renumber_orig.prog", r.text);
    zov::read_file(r.original, r.bytes);
    r.path = scratch("renumber.prog");
    return r;
}

void BM_Renumber(benchmark::State& state) {
    const RenumberFile& f = renumber_file();
    int changed = 0;
    for (auto _ : state) {
        const zov::RenumberResult r = zov::renumber(f.text, zov::RenumberOptions{});
        changed = r.changed;
        benchmark::DoNotOptimize(r.text.data());
    }
    if (changed != 40000) state.SkipWithError("not every line was renumbered");
}

// Reading a file whole into `buf` (kept from call to call, so no new pages) and writing it to
// `to` the safe way (temp, flush, rename): what saving the same bytes costs at least.
bool copy_file_safely(const std::string& from, const std::string& to, std::vector<unsigned char>& buf) {
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) st.st_size = -1;
    if (buf.size() < static_cast<size_t>(st.st_size)) buf.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (ssize_t n = 1; n > 0 && got < static_cast<size_t>(st.st_size);
         got += static_cast<size_t>(n > 0 ? n : 0))
        n = ::read(fd, buf.data() + got, static_cast<size_t>(st.st_size) - got);
    ::close(fd);
    return got == static_cast<size_t>(st.st_size) && zov::write_file_atomic(to, buf.data(), got);
}

// Reference: reading the program file and writing it back (temp, flush, rename).
void BM_Renumber_Ref(benchmark::State& state) {
    const RenumberFile& f = renumber_file();
    std::vector<unsigned char> b(f.bytes.size(), 0);
    for (auto _ : state)
        if (!copy_file_safely(f.original, f.path, b)) state.SkipWithError("read or write failed");
}

void BM_ZovdiskRenumber(benchmark::State& state) {
    const RenumberFile& f = renumber_file();
    time_process(
        state,
        [&] {
            return std::vector<std::string>{zovdisk_path(), "renumber", f.path};
        },
        0, [&] { write_plain(f.path, f.bytes); });
}

// Reference of a process that reads a file and writes it flushed: dd with conv=fsync.
void dd_copy(benchmark::State& state, const std::string& from, const std::string& to) {
    time_process(state, [&] {
        return std::vector<std::string>{"dd", "if=" + from, "of=" + to, "bs=1M", "conv=fsync", "status=none"};
    });
}
void BM_DdProgram(benchmark::State& state) { dd_copy(state, renumber_file().original, scratch("dd.prog")); }

// `zovdisk print` of the 40,000-line program: the PDF listing a user sends by mail or prints,
// against reading that PDF back as text (pdftotext) and against writing the same text as PDF
// with enscript and ps2pdf.
const std::string& print_pdf() {
    static std::string path;
    if (!path.empty()) return path;
    path = scratch("listing.pdf");
    run_process({zovdisk_path(), "print", renumber_file().original, "-o", path, "-f"});
    return path;
}
void BM_ZovdiskPrint(benchmark::State& state) {
    const std::string out = scratch("listing_timed.pdf");
    time_process(state, [&] {
        return std::vector<std::string>{zovdisk_path(), "print", renumber_file().original, "-o", out, "-f"};
    });
}
void BM_PdftotextListing(benchmark::State& state) {
    const std::string& pdf = print_pdf();
    const std::string txt = scratch("listing.txt");
    time_process(state, [&] { return std::vector<std::string>{"pdftotext", "-layout", pdf, txt}; });
}
void BM_EnscriptPs2pdf(benchmark::State& state) {
    static std::string text_path;
    if (text_path.empty()) {
        const std::string& t = renumber_file().text;
        text_path = scratch("listing_text.txt");
        write_plain(text_path, std::vector<unsigned char>(t.begin(), t.end()));
    }
    const std::string out = scratch("listing_enscript.pdf");
    time_process(state, [&] {
        return std::vector<std::string>{"sh", "-c",
                                        "enscript -q --line-numbers -o - \"$0\" | ps2pdf - \"$1\"", text_path, out};
    });
}

// Copying one program into the 10,000-program store: the transaction's reference is a copy of
// the file as any safe save makes it (read it, write it to a temp file, flush, rename).
void BM_HdCopy_Ref(benchmark::State& state) {
    const std::string& path = hd_file();
    const std::string target = scratch("hd_copy.prj");
    std::vector<unsigned char> b(static_cast<size_t>(zov::file_size(path)), 0);  // pages touched once, here
    for (auto _ : state)
        if (!copy_file_safely(path, target, b)) state.SkipWithError("read or write failed");
    set_bytes(state, zov::file_size(path));
}

const std::string& put_store() {
    static std::string path;
    if (!path.empty()) return path;
    std::vector<unsigned char> bytes;
    zov::read_file(hd_file(), bytes);
    path = scratch("hd_put.prj");
    zov::write_file_atomic(path, bytes.data(), bytes.size());
    // zovdisk keeps the store's history: its first put takes the 10,000 programs in, once, here.
    if (!run_process({zovdisk_path(), "prj", "put", path, write_prog("NEU0.prog", program_text(4000, 6))}))
        std::fprintf(stderr, "bench: the first put into %s failed\n", path.c_str());
    return path;
}

void BM_ZovdiskPrjPut(benchmark::State& state) {
    const std::string& store = put_store();
    const std::string progs[2] = {write_prog("NEU1.prog", program_text(4000, 7)),
                                  write_prog("NEU2.prog", program_text(4000, 8))};
    int n = 0;
    time_process(state, [&] {
        return std::vector<std::string>{zovdisk_path(), "prj", "put", store, progs[n++ % 2]};
    });
}
void BM_DdStore(benchmark::State& state) { dd_copy(state, put_store(), scratch("dd.prj")); }

// Writing a 1 MB program to a 1.44MB image with --large: the whole `zovdisk put` (read and check
// the disk, plan, write the run of 64 entries, read back, temp file, flush, rename, verify)
// against copying the image with dd, flushed.
const std::string& large_image() {
    static std::string path;
    if (!path.empty()) return path;
    path = scratch("large.img");
    zov::MemoryDevice d(2880, zov::EMPTY_BYTE);
    zov::make_boot_sector(d.sector(0), 2);
    if (!write_plain(path, d.bytes)) std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
    return path;
}
void BM_ZovdiskPutLarge(benchmark::State& state) {
    const std::string& img = large_image();
    const std::string prog = write_prog("GROSS.prog", program_text(1048576 - 53 - 128, 11));
    time_process(state, [&] { return std::vector<std::string>{zovdisk_path(), "put", img, prog, "--large"}; });
}
void BM_DdLargeImage(benchmark::State& state) { dd_copy(state, large_image(), scratch("dd.img")); }

// Listing the store against reading it once with cat.
void BM_ZovdiskPrjLs(benchmark::State& state) {
    const std::string& path = hd_file();
    time_process(state, [&] { return std::vector<std::string>{zovdisk_path(), "prj", "ls", path}; });
}
void BM_CatStore(benchmark::State& state) {
    const std::string& path = hd_file();
    time_process(state, [&] { return std::vector<std::string>{"cat", path}; });
}

// A store of `n` programs with a history of `revs` revisions, as the program writes it: the
// store taken in (n revisions), then one program changed per commit, round the store. The
// history's own flushes are left out while it is made (the store file itself is not rewritten:
// each commit names the file as it is, so the history reads as the store's own).
bool make_history(const std::string& path, int n, int revs) {
    if (!zov::save_container(path, hd_store(n))) return false;
    // Made in memory (/dev/shm) behind a symbolic link, then copied into place: tens of thousands
    // of commits, each with its branch flushed, would take a quarter of an hour on a disk.
    const std::string git = zov::history_dir(path);
    char tmpl[] = "/dev/shm/zovhist.XXXXXX";
    const bool shm = ::mkdtemp(tmpl) != nullptr;
    if (shm) {
        git_libgit2_init();
        git_repository* repo = nullptr;
        git_repository_init_options o = GIT_REPOSITORY_INIT_OPTIONS_INIT;
        o.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKDIR;
        o.initial_head = "main";
        if (git_repository_init_ext(&repo, (std::string(tmpl) + "/h.git").c_str(), &o) != 0 ||
            ::symlink((std::string(tmpl) + "/h.git").c_str(), git.c_str()) != 0)
            return false;
        git_repository_free(repo);
    }
    std::string err;
    bool ok = true;
    {
        zov::HistoryWriter w;
        ok = w.begin(path, &err);
    }
    git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 0);
    const std::string header(53, ' ');
    zov::HistoryNote note;
    note.action = "Kopieren nach HD";
    note.source = "Diskette (A:)";
    for (int r = n; ok && r < revs; ++r) {
        const int i = r % n;
        const std::vector<unsigned char> rec = zov::build_store_record(
            header.data(), static_cast<int>(header.size()), 1, program_text(3900 + (i % 7) * 50, r));
        zov::HistoryWriter w;
        const zov::HistoryWriter::Item item{program_name(i), static_cast<char>(i % 5 == 0 ? 2 : 1), rec.data(),
                                            rec.size()};
        ok = w.begin(path, &err) && w.record({item}, {}, false, note, zov::file_stamp(path), &err);
    }
    git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 1);
    if (!ok) std::fprintf(stderr, "bench: %s\n", err.c_str());
    if (shm) {
        std::error_code ec;
        ::unlink(git.c_str());
        std::filesystem::copy(std::string(tmpl) + "/h.git", git, std::filesystem::copy_options::recursive, ec);
        std::filesystem::remove_all(tmpl);
        ok = ok && !ec;
    }
    return ok;
}

// $ZOV_BENCH_HISTORY_STORE (made by scripts/bench with --make-history), else made here once.
const std::string& history_store() {
    static std::string path;
    if (!path.empty()) return path;
    if (const char* p = std::getenv("ZOV_BENCH_HISTORY_STORE"); p && *p) return path = p;
    path = scratch("hd_log.prj");
    if (!make_history(path, kPrograms, 5 * kPrograms)) std::fprintf(stderr, "bench: no history at %s\n", path.c_str());
    return path;
}

// The whole history listed: `zovdisk log` (50,000 rows) against `git log` of the repository.
void BM_ZovdiskLog(benchmark::State& state) {
    const std::string& path = history_store();
    time_process(state, [&] { return std::vector<std::string>{zovdisk_path(), "log", path}; });
}
void BM_GitLog(benchmark::State& state) {
    const std::string& path = history_store();
    time_process(state, [&] {
        return std::vector<std::string>{"git", "--git-dir=" + zov::history_dir(path), "log"};
    });
}

BENCHMARK(BM_ZovdiskPutLarge)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DdLargeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Diff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Diff_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZovdiskDiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuDiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cmp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatBoth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Renumber)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Renumber_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZovdiskRenumber)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DdProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZovdiskPrint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftotextListing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnscriptPs2pdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HdCopy_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZovdiskPrjPut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DdStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZovdiskPrjLs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatStore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZovdiskLog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GitLog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZovdiskDiffLarge)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GnuDiffLarge)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZovdiskPlotInfo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatCamFile)->Unit(benchmark::kMillisecond)->UseRealTime();


// ---- raw emulator sticks -----------------------------------------------------------------------
// Writing a project of 60 programs (983,040 bytes) to slot 3 of a 10-slot stick file with
// `zovdisk write` (check, plan, write in place, read back, flush, verify) against `dd` of one
// 1.44 MB image to the slot's offset, flushed. Listing a 1000-slot stick (a sparse file whose
// slots hold a boot sector and index) with `zovdisk slots` against reading each slot's boot and
// index sectors.
const std::string& slot_project() {
    static std::string path;
    if (!path.empty()) return path;
    zov::Container c;
    const std::string header(53, ' ');
    for (int i = 0; i < 60; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "TEIL%03d", i);
        std::vector<unsigned char> data =
            zov::build_program_file(header.data(), static_cast<int>(header.size()), 1, program_text(16000, i));
        data.resize(16384, ' ');
        c.entries.push_back(zov::ContainerEntry{name, 1, std::move(data)});
    }
    path = scratch("slot_project.prj");
    if (!zov::save_container(path, c)) std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
    return path;
}

const std::string& ten_slot_stick() {
    static std::string path;
    if (!path.empty()) return path;
    path = scratch("stick10.bin");
    write_plain(path, std::vector<unsigned char>(10 * 1572864, 0));
    if (!zov::prepare_raw_stick(path, 10, 2, true).ok) std::fprintf(stderr, "bench: cannot prepare %s\n", path.c_str());
    return path;
}

void BM_ZovdiskWriteRawSlot(benchmark::State& state) {
    const std::string& stick = ten_slot_stick();
    const std::string& prj = slot_project();
    time_process(state, [&] { return std::vector<std::string>{zovdisk_path(), "write", prj, stick + "@3"}; });
}
void BM_DdRawSlot(benchmark::State& state) {
    const std::string& stick = ten_slot_stick();
    const std::string img = scratch("slot.img");
    // An empty Zov disk, so the slot stays one for the write that may run next.
    if (zov::file_size(img) != 1474560) {
        zov::MemoryDevice d(2880, zov::EMPTY_BYTE);
        zov::format_disk(d, 2);
        write_plain(img, d.bytes);
    }
    time_process(state, [&] {
        return std::vector<std::string>{"dd", "if=" + img, "of=" + stick, "bs=1M", "oflag=seek_bytes",
                                        "seek=" + std::to_string(3 * 1572864), "conv=fsync,notrunc", "status=none"};
    });
}

// 1000 slots: every fourth holds five programs, the others are empty Zov disks.
const std::string& thousand_slot_stick() {
    static std::string path;
    if (!path.empty()) return path;
    path = scratch("stick1000.bin");
    zov::MemoryDevice empty(2880, zov::EMPTY_BYTE), full;
    zov::format_disk(empty, 2);
    full = empty;
    std::vector<zov::WriteFile> files;
    for (int i = 0; i < 5; ++i) files.push_back(zov::WriteFile{"PROG" + std::to_string(i), 1, std::vector<unsigned char>(4096, 'N')});
    zov::write_disk(full, 2, files);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, 1000LL * 1572864) != 0) std::fprintf(stderr, "bench: cannot make %s\n", path.c_str());
    const zov::Geometry* g = zov::geometry(2);
    for (int s = 0; s < 1000 && fd >= 0; ++s) {
        zov::MemoryDevice& d = s % 4 == 0 ? full : empty;
        const off_t base = static_cast<off_t>(s) * 1572864;
        bool ok = pwrite(fd, d.sector(0), 512, base) == 512;
        for (int m = 0; m < g->index_sectors; ++m)
            ok = ok && pwrite(fd, d.sector(g->index[m]), 512, base + static_cast<off_t>(g->index[m]) * 512) == 512;
        if (!ok) std::fprintf(stderr, "bench: cannot write slot %d\n", s);
    }
    if (fd >= 0) ::close(fd);
    return path;
}

void BM_ZovdiskSlotsRaw1000(benchmark::State& state) {
    const std::string& stick = thousand_slot_stick();
    time_process(state, [&] { return std::vector<std::string>{zovdisk_path(), "slots", stick}; });
}
// Reading each slot's boot and index sectors, sector by sector, nothing decoded.
void BM_ReadSlotHeads1000(benchmark::State& state) {
    const std::string& stick = thousand_slot_stick();
    const zov::Geometry* g = zov::geometry(2);
    unsigned char buf[512];
    for (auto _ : state) {
        const int fd = ::open(stick.c_str(), O_RDONLY | O_CLOEXEC);
        long got = 0;
        for (int s = 0; s < 1000 && fd >= 0; ++s) {
            const off_t base = static_cast<off_t>(s) * 1572864;
            got += pread(fd, buf, 512, base);
            for (int m = 0; m < g->index_sectors; ++m)
                got += pread(fd, buf, 512, base + static_cast<off_t>(g->index[m]) * 512);
        }
        if (fd >= 0) ::close(fd);
        benchmark::DoNotOptimize(got);
    }
}

BENCHMARK(BM_ZovdiskWriteRawSlot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DdRawSlot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZovdiskSlotsRaw1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSlotHeads1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--make-store") == 0) {
        const int n = argc == 4 ? std::atoi(argv[3]) : kPrograms;
        if (!zov::save_container(argv[2], hd_store(n))) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--make-history") == 0) {
        const int n = argc >= 4 ? std::atoi(argv[3]) : kPrograms;
        const int revs = argc >= 5 ? std::atoi(argv[4]) : 5 * kPrograms;
        if (n < 1 || revs < n || !make_history(argv[2], n, revs)) {
            std::fprintf(stderr, "cannot write %s with its history\n", argv[2]);
            return 1;
        }
        return 0;
    }
    const char* dir = std::getenv("ZOV_BENCH_DIR");
    std::string made;
    if (dir && *dir) {
        g_dir = dir;
    } else {
        char tmpl[] = "zovbench.XXXXXX";  // beside the build, on the same disk as real stores
        if (!mkdtemp(tmpl)) return 2;
        g_dir = made = tmpl;
    }
    if (const char* keep = std::getenv("ZOV_BENCH_KEEP_HEAP"); keep && *keep == '1') {
        // The program's own memory policy (set at its start): freed memory stays in the process,
        // so a repeated run does not pay for new pages each time.
        zov::keep_freed_memory();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!made.empty()) {
        for (const char* f :
             {"full.img", "write.img", "hd.prj", "hd_saved.prj", "hd_codec.prj", "hd_plain.prj", "hd_tx.prj",
              "diff_a.prog", "diff_b.prog", "renumber_orig.prog", "renumber.prog", "dd.prog", "hd_copy.prj",
              "hd_put.prj", "dd.prj", "NEU1.prog", "NEU2.prog", "diff_large_a.nc", "diff_large_b.nc"})
            ::unlink((made + "/" + f).c_str());
        ::rmdir(made.c_str());
        std::filesystem::remove_all(made);  // what is left: the stores' histories
    }
    return 0;
}

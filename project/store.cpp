#include "project/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/messages.h"

namespace zov {

namespace {

// The source file's content is unchanged when it is the same file with the same size and
// modification time (its link count, and with it its change time, may differ: a replaced or
// deleted store file still holds its bytes for the descriptor kept open).
bool same_content(const FileStamp& a, const FileStamp& b) {
    return a.same_file(b) && a.size == b.size && a.mtime_ns == b.mtime_ns;
}

int compare_names(const std::string& a, const std::string& b) {
    // Byte-wise, bytes taken as unsigned; a name ends at its first zero byte like the window's.
    const size_t na = std::strlen(a.c_str()), nb = std::strlen(b.c_str());
    const int c = std::memcmp(a.data(), b.data(), std::min(na, nb));
    if (c != 0) return c;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

std::string cut_name(const std::string& name) {
    size_t n = 0;
    while (n < name.size() && n < kMaxEntryName && name[n] != '\0') ++n;
    return name.substr(0, n);
}

}  // namespace

Store::~Store() { set_source(-1); }

void Store::set_source(int fd) {
    if (src_fd_ >= 0 && src_fd_ != fd) ::close(src_fd_);
    src_fd_ = fd;
}

void Store::clear() {
    entries.clear();
    entries.shrink_to_fit();
    set_source(-1);
    stamp_ = FileStamp{};
}

ContainerError Store::read_from(int fd, bool lazy) {
    lazy_ = lazy;
    entries.clear();
    touched_.clear();
    ContainerTable t;
    t.projektname = projektname;
    const ContainerError e = read_container_table(fd, t);
    projektname = t.projektname;
    if (e != ContainerError::None) {
        ::close(fd);
        set_source(-1);
        stamp_ = FileStamp{};
        return e;
    }
    std::vector<StoreEntry> out(t.entries.size());
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].name = std::move(t.entries[i].name);
        out[i].typ = t.entries[i].typ;
        out[i].size = t.entries[i].size;
        out[i].offset = t.entries[i].offset;
        if (!lazy) {
            out[i].data.resize(out[i].size);
            if (!read_at(fd, out[i].offset, out[i].data.data(), out[i].size)) {
                ::close(fd);
                set_source(-1);
                stamp_ = FileStamp{};
                return ContainerError::CannotOpen;
            }
            out[i].loaded = true;
        }
    }
    stamp_ = file_stamp(fd);
    entries = std::move(out);
    if (lazy) {
        set_source(fd);
    } else {
        ::close(fd);
        set_source(-1);
    }
    return ContainerError::None;
}

ContainerError Store::open(const std::string& path, bool lazy) {
    entries.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        set_source(-1);
        stamp_ = FileStamp{};
        return ContainerError::CannotOpen;
    }
    return read_from(fd, lazy);
}

bool Store::refresh(const std::string& path, ContainerError* read_error) {
    if (read_error) *read_error = ContainerError::None;
    const FileStamp now = file_stamp(path);
    // A file that is gone keeps the store as last seen: the next change writes it anew.
    if (now == stamp_ || !now.exists) return false;
    Store fresh;
    fresh.projektname = projektname;
    const ContainerError e = fresh.open(path, lazy_);
    if (read_error) *read_error = e;
    if (e != ContainerError::None) return false;
    projektname = fresh.projektname;
    entries = std::move(fresh.entries);
    set_source(fresh.src_fd_);
    fresh.src_fd_ = -1;
    stamp_ = fresh.stamp_;
    return true;
}

int Store::find(const std::string& name) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (compare_names(entries[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

const std::vector<unsigned char>* Store::bytes(size_t i, std::string* err) {
    if (i >= entries.size()) return nullptr;
    StoreEntry& e = entries[i];
    if (e.loaded) return &e.data;
    // The file the table came from must be unchanged: a change in place would hand out bytes
    // of another version (or of another program).
    if (src_fd_ < 0 || !same_content(file_stamp(src_fd_), stamp_)) {
        if (err) *err = message(Problem(Msg::StoreChangedMeanwhile));
        return nullptr;
    }
    std::vector<unsigned char> data(e.size);
    if (!read_at(src_fd_, e.offset, data.data(), data.size())) {
        if (err) *err = message(Problem(Msg::StoreUnreadable));
        return nullptr;
    }
    e.data = std::move(data);
    e.loaded = true;
    return &e.data;
}

void Store::add(const std::string& name, char typ, std::vector<unsigned char> data) {
    StoreEntry e;
    e.name = cut_name(name);
    remove(e.name);
    touched_.insert(e.name);
    e.typ = typ;
    e.size = data.size();
    e.data = std::move(data);
    e.loaded = true;
    entries.push_back(std::move(e));
}

bool Store::replace(const std::string& name, std::vector<unsigned char> data) {
    const int i = find(name);
    if (i < 0) return false;
    StoreEntry& e = entries[static_cast<size_t>(i)];
    touched_.insert(e.name);
    e.size = data.size();
    e.data = std::move(data);
    e.loaded = true;
    return true;
}

void Store::remove(size_t i) {
    if (i < entries.size()) touched_.insert(entries[i].name);
    if (i < entries.size()) entries.erase(entries.begin() + static_cast<long>(i));
}

bool Store::remove(const std::string& name) {
    const size_t before = entries.size();
    touched_.insert(cut_name(name));
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const StoreEntry& e) { return compare_names(e.name, name) == 0; }),
                  entries.end());
    return entries.size() != before;
}

void Store::rename(size_t i, const std::string& name) {
    if (i >= entries.size()) return;
    touched_.insert(entries[i].name);
    entries[i].name = cut_name(name);
    touched_.insert(entries[i].name);
}

void Store::order() {
    std::stable_sort(entries.begin(), entries.end(), [](const StoreEntry& a, const StoreEntry& b) {
        return compare_names(a.name, b.name) < 0;
    });
}

bool Store::write(const std::string& path, std::string* err, FileLock* held) {
    std::vector<ContainerEntryRef> refs;
    refs.reserve(entries.size());
    for (const StoreEntry& e : entries)
        refs.push_back(ContainerEntryRef{e.name.c_str(), e.typ, nullptr, e.size});
    size_t total = 0;
    std::vector<unsigned char> buf = encode_container_head(projektname, refs.data(), refs.size(), total);
    if (buf.empty()) {
        for (const StoreEntry& e : entries)
            if (e.size > kMaxEntrySize) {
                if (err) *err = message(Problem(Msg::StoreProgramTooBig));
                return false;
            }
        if (err) *err = message(Problem(Msg::StoreTooBig));
        return false;
    }
    const bool all_loaded =
        std::all_of(entries.begin(), entries.end(), [](const StoreEntry& e) { return e.loaded; });
    if (!all_loaded && (src_fd_ < 0 || !same_content(file_stamp(src_fd_), stamp_))) {
        if (err) *err = message(Problem(Msg::StoreChangedMeanwhile));
        return false;
    }
    // The history is written under the file's lock: take it here when the caller holds none.
    FileLock own;
    HistoryWriter hist;
    if (history_) {
        if (!held) {
            if (own.lock(path, err) == FileLock::Result::Failed) return false;
            held = &own;
        }
    }
    AtomicFileWriter w;
    if (!w.open(path, err)) return false;
    // The new file goes out in 1 MB pieces; programs not loaded are copied from the old file
    // in runs, so no copy of the whole store is made in memory.
    constexpr size_t kChunk = 1 << 20;
    buf.reserve(std::max(kChunk, buf.size()));
    auto flush = [&]() {
        if (buf.empty()) return true;
        const bool ok = w.append(buf.data(), buf.size(), err);
        buf.clear();
        return ok;
    };
    long long run_start = -1, run_end = -1;  // pending bytes of the old file
    auto copy_run = [&]() {
        while (run_start < run_end) {
            if (buf.size() >= kChunk && !flush()) return false;
            const size_t n = static_cast<size_t>(std::min<long long>(run_end - run_start, kChunk));
            const size_t at = buf.size();
            buf.resize(at + n);
            if (!read_at(src_fd_, run_start, buf.data() + at, n)) {
                if (err) *err = message(Problem(Msg::StoreUnreadable));
                return false;
            }
            run_start += static_cast<long long>(n);
        }
        run_start = run_end = -1;
        return true;
    };
    for (const StoreEntry& e : entries) {
        if (!e.loaded) {
            if (run_end == e.offset) {
                run_end += static_cast<long long>(e.size);
                continue;
            }
            if (!copy_run()) return false;
            run_start = e.offset;
            run_end = e.offset + static_cast<long long>(e.size);
            continue;
        }
        if (!copy_run()) return false;
        if (buf.size() + e.size > kChunk && !flush()) return false;
        if (e.size >= kChunk) {
            if (!w.append(e.data.data(), e.size, err)) return false;
        } else if (e.size) {
            buf.insert(buf.end(), e.data.begin(), e.data.end());
        }
    }
    if (!copy_run() || !flush()) return false;
    if (w.written() != total) {
        if (err) *err = message(Problem(Msg::StoreWrongLength));
        return false;
    }
    if (history_) {
        // The new file is flushed under its temporary name; its revisions go into the history
        // before it takes the old file's place (see project/history.h for the order). The history
        // is opened once the new file is written: a full or read-only folder is said as ever.
        if (!hist.begin(path, err)) {
            w.abort();
            return false;
        }
        if (!w.flush(err)) return false;
        std::vector<HistoryWriter::Item> items;
        std::set<std::string> absent;
        auto item_of = [&](size_t i) {
            const std::vector<unsigned char>* b = bytes(i, err);
            if (!b) return false;
            const StoreEntry& e = entries[i];
            items.push_back(HistoryWriter::Item{e.name, e.typ, b->data(), b->size()});
            return true;
        };
        bool ok = true;
        if (tx_) {
            for (const std::string& n : touched_) {
                const int i = find(n);
                if (i < 0)
                    absent.insert(n);
                else
                    ok = ok && item_of(static_cast<size_t>(i));
            }
        } else {
            for (size_t i = 0; i < entries.size() && ok; ++i) ok = item_of(i);
        }
        if (!ok || !hist.record(items, absent, !tx_, note, w.pending_stamp(), err)) {
            w.abort();
            return false;
        }
        test_pause_point("history");
    }
    int fd = -1;
    if (!w.commit(err, held, &fd)) {
        hist.undo();
        return false;
    }
    touched_.clear();
    note.clear();
    ::flock(fd, LOCK_UN);  // the store reads from it later; it must not hold the lock
    // The new file is what this store now stands for; a lazy store reads from it from now on
    // and lets go of the programs it had loaded.
    stamp_ = w.stamp();
    if (lazy_) {
        long long pos = static_cast<long long>(total);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            pos -= static_cast<long long>(it->size);
            it->offset = pos;
            it->loaded = false;
            std::vector<unsigned char>().swap(it->data);
        }
        set_source(fd);
    } else {
        ::close(fd);
        set_source(-1);
    }
    return true;
}

bool Store::save(const std::string& path, std::string* err, FileLock* held) { return write(path, err, held); }

Store::SaveResult Store::save_if(const std::string& path, const FileStamp& expected, std::string* err) {
    return replace_if_unchanged(
        path, expected, [&](FileLock& lk) { return write(path, err, &lk); }, err);
}

Store::TxResult Store::transact(const std::string& path, const std::function<bool(Store&)>& change,
                                std::string* err, ContainerError* read_error) {
    if (read_error) *read_error = ContainerError::None;
    reread_ = false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        FileLock lk;
        const FileLock::Result r = lk.lock(path, err);
        if (r == FileLock::Result::Failed) return TxResult::Failed;
        const bool attempt_reread = r == FileLock::Result::Locked && lk.stamp() != stamp_;
        if (attempt_reread) {
            // Another program changed the file since we read it: start from what is there now.
            // A descriptor of its own (not a dup, which would share the lock and keep it): the
            // path names the locked file while the lock is held.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) {
                if (err) *err = message(Problem(Msg::FileUnreadable));
                return TxResult::Failed;
            }
            const ContainerError e = read_from(fd, lazy_);
            if (e != ContainerError::None) {
                if (read_error) *read_error = e;
                if (err) *err = message(Problem(Msg::StoreUnreadable));
                return TxResult::Damaged;
            }
        }
        // A file that is gone (removed by another program) is written anew from the store as
        // this program last saw it, with the change applied: nothing it showed is lost.
        reread_ = r == FileLock::Result::Locked && attempt_reread;
        touched_.clear();
        if (!change(*this)) return TxResult::Unchanged;
        tx_ = true;
        const bool written = write(path, err, &lk);
        tx_ = false;
        if (written) return TxResult::Done;
        // Memory holds the change, the file does not: the next look re-reads the file.
        stamp_ = FileStamp{};
        stamp_.exists = true;
        if (r == FileLock::Result::Missing && file_stamp(path).exists) {
            continue;  // created by another program meanwhile: read it and apply the change to it
        }
        return TxResult::Failed;
    }
    if (err) *err = message(Problem(Msg::FileBusy));
    return TxResult::Failed;
}

}  // namespace zov

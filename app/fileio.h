#pragma once
// Whole-file input and crash-safe output. A file that is written is first written to a
// temporary file beside it, flushed to the medium and then renamed over the old one, so a
// failure (no space, no permission, crash) never leaves a half-written file in its place.
#include <cstddef>
#include <string>
#include <vector>

namespace zov {

// Whole file into `out`. false when it cannot be opened/read (err gets a short German reason if given).
bool read_file(const std::string& path, std::vector<unsigned char>& out, std::string* err = nullptr);

// temp file in the same directory, write all, fsync, rename over `path`, fsync the directory.
// On any failure the temp file is removed, `path` is untouched, result false.
bool write_file_atomic(const std::string& path, const void* data, size_t len, std::string* err = nullptr);

// Size in bytes (block devices: their capacity); -1 when it cannot be opened for reading
// or is a directory.
long long file_size(const std::string& path);

// Short German reason for an errno value, e.g. "kein Platz mehr auf dem Datenträger".
std::string io_reason(int errnum);

// Streaming variant of write_file_atomic for output produced piece by piece.
// open() creates the temporary file beside `path`; append() writes to it; commit() flushes it
// and renames it over `path`; abort() (also done by the destructor when not committed) removes it.
// After any failure the writer is closed, the temporary file is gone and `path` is untouched.
class AtomicFileWriter {
  public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool open(const std::string& path, std::string* err = nullptr);
    bool append(const void* data, size_t len, std::string* err = nullptr);
    bool commit(std::string* err = nullptr);
    void abort();
    bool is_open() const { return fd_ >= 0; }
    unsigned long long written() const { return written_; }

  private:
    int fd_ = -1;
    std::string target_;  // final path (symbolic links resolved)
    std::string temp_;    // temporary file beside it
    unsigned long long written_ = 0;
};

}  // namespace zov

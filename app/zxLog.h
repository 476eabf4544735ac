#pragma once
// The program's trace log: one process-wide object that appends what the main window
// and the drive dialog do to a text file, one piece at a time, flushed after each piece.
#include <fstream>
#include <cstring>

#include "app/strutil.h"

class zxLog {
  public:
    static zxLog& CreateLog(int mode, const char* name, bool append);
    static zxLog& GetLog(const char* name);
    static void EndLog();

    zxLog& operator<<(const char* v);
    zxLog& operator<<(char* v);
    zxLog& operator<<(char v);
    zxLog& operator<<(short v);
    zxLog& operator<<(unsigned short v);
    zxLog& operator<<(int v);
    zxLog& operator<<(unsigned int v);
    zxLog& operator<<(long v);
    zxLog& operator<<(unsigned long v);
    zxLog& operator<<(float v);
    zxLog& operator<<(double v);
    zxLog& operator<<(long double v);
    zxLog& operator<<(void* v);
    zxLog& operator<<(const void* v);

    ~zxLog();

    static zxLog* m_log;
    static int m_mode;
    static bool m_append;

  protected:
    zxLog();
    explicit zxLog(const char* name);

  private:
    template <class T>
    zxLog& put(const T& v) {
        if (m_mode == 1 && m_stream.is_open()) {
            m_stream << v;
            m_stream.flush();
        }
        return *this;
    }
    std::ofstream m_stream;
};

namespace zxdetail {
inline void put_args(zxLog&) {}
template <class T>
inline void put_args(zxLog& log, const T& first) {
    log << first;
}
template <class T, class... R>
inline void put_args(zxLog& log, const T& first, const R&... rest) {
    log << first << ",";
    put_args(log, rest...);
}
template <class... A>
inline void trace(const char* file, int line, const A&... args) {
    if (!zxLog::m_log) return;
    zxLog& log = *zxLog::m_log;
    log << zov::base_name(file) << ":" << line << "(";
    put_args(log, args...);
    log << ")"
        << "\n";
}
template <class... A>
inline void mark(const char* file, int line, const A&... args) {
    if (!zxLog::m_log) return;
    zxLog& log = *zxLog::m_log;
    log << zov::base_name(file) << ":" << line;
    put_args(log, args...);
    log << "\n";
}
}  // namespace zxdetail

// Trace line on entry of an operation: "file.cpp:123(arg1,arg2)\n".
#define ZXTRACE(...) zxdetail::trace(__FILE__, __LINE__, ##__VA_ARGS__)
// Marker line in the middle of an operation: "file.cpp:123\n" or "file.cpp:123data\n".
#define ZXMARK(...) zxdetail::mark(__FILE__, __LINE__, ##__VA_ARGS__)

/*
 * Writes values to a single log object that CreateLog makes and EndLog deletes; CreateLog must
 * come before GetLog, which dereferences m_log. Each operator<< hands its value to put, which
 * writes only in mode 1 with an open stream, so a file that fails to open makes logging silent.
 */
#include "app/zxLog.h"

zxLog* zxLog::m_log = nullptr;
int zxLog::m_mode = 0;
bool zxLog::m_append = true;

zxLog::zxLog() {}

zxLog::zxLog(const char* name) {
    std::ios::openmode mode = std::ios::out | std::ios::binary;
    mode |= m_append ? std::ios::app : std::ios::trunc;
    m_stream.open(name ? name : "zxLog.txt", mode);
}

zxLog::~zxLog() {
    if (m_mode == 1 && m_stream.is_open()) m_stream.close();
}

zxLog& zxLog::CreateLog(int mode, const char* name, bool append) {
    if (m_log) return *m_log;
    m_mode = mode;
    // Set before the constructor runs, because it reads m_append to choose between appending and
    // truncating.
    m_append = append;
    if (mode == 1) {
        m_log = new zxLog(name ? name : "zxLog.txt");
    } else {
        m_log = new zxLog();
        m_mode = 0;
    }
    return *m_log;
}

zxLog& zxLog::GetLog(const char*) { return *m_log; }

void zxLog::EndLog() {
    delete m_log;
    m_log = nullptr;
}

// A null string is written as nothing; streaming a null char pointer would be undefined.
zxLog& zxLog::operator<<(const char* v) { return put(v ? v : ""); }
zxLog& zxLog::operator<<(char* v) { return put(v ? static_cast<const char*>(v) : ""); }
zxLog& zxLog::operator<<(char v) { return put(v); }
zxLog& zxLog::operator<<(short v) { return put(v); }
zxLog& zxLog::operator<<(unsigned short v) { return put(v); }
zxLog& zxLog::operator<<(int v) { return put(v); }
zxLog& zxLog::operator<<(unsigned int v) { return put(v); }
zxLog& zxLog::operator<<(long v) { return put(v); }
zxLog& zxLog::operator<<(unsigned long v) { return put(v); }
zxLog& zxLog::operator<<(float v) { return put(v); }
zxLog& zxLog::operator<<(double v) { return put(v); }
zxLog& zxLog::operator<<(long double v) { return put(v); }
zxLog& zxLog::operator<<(void* v) { return put(static_cast<const void*>(v)); }
zxLog& zxLog::operator<<(const void* v) { return put(v); }

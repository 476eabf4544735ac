#pragma once
// Disks built byte by byte for the disk core's tests.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/sector_device.h"

namespace zovtest {

// A freshly formatted disk in memory: boot sector, every other byte 0xE5.
inline zov::MemoryDevice formatted_disk(int typ) {
    const zov::Geometry* g = zov::geometry(typ);
    zov::MemoryDevice d(g->total_sectors, zov::EMPTY_BYTE);
    zov::make_boot_sector(d.sector(0), typ);
    return d;
}

// Raw 32-byte entry number k (0-based over the whole index) of a disk of type `typ`.
inline unsigned char* entry_at(zov::MemoryDevice& d, int typ, int k) {
    const int32_t* table = zov::index_table(typ);
    return d.sector(table[k / 16]) + 32 * (k % 16);
}

// Writes an entry with plain slot bytes (first byte = unit, second 0, as units <= 255 are kept).
inline void put_entry(zov::MemoryDevice& d, int typ, int k, unsigned char type, const std::string& name,
                      int records, std::vector<int> units) {
    int u[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < units.size() && i < 8; ++i) u[i] = units[i];
    zov::encode_entry(entry_at(d, typ, k), static_cast<char>(type), name, records, u);
}

// Bytes 0..2047 of a unit, in unit order of its four sectors.
inline void put_unit(zov::MemoryDevice& d, int typ, int unit, const std::vector<unsigned char>& b) {
    int32_t a[4];
    if (!zov::unit_addresses(unit, typ, a)) return;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 512 && 512 * j + i < static_cast<int>(b.size()); ++i)
            d.bytes[a[j] + i] = b[512 * j + i];
}

// Deterministic bytes covering 0x00..0xFF, including 0x0A, 0x0D and 0x1A.
inline std::vector<unsigned char> pattern(size_t n, unsigned seed) {
    std::vector<unsigned char> v(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<unsigned char>(x >> 16);
    }
    return v;
}

inline std::vector<unsigned char> slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void spit(const std::string& path, const std::vector<unsigned char>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace zovtest

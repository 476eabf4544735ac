// Decoding index entries: every 32-byte pattern decodes without harm, and an entry built from a
// decoded one decodes to the same values.
#include "fuzz/fuzz_check.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "disk/layout.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each 32 bytes of the input are one entry (a short tail is padded with 0xE5, as on a
    // formatted disk).
    for (size_t at = 0; at < size || at == 0; at += 32) {
        unsigned char e[32];
        std::memset(e, zov::EMPTY_BYTE, sizeof e);
        const size_t n = size - at < 32 ? size - at : 32;
        if (n) std::memcpy(e, data + at, n);

        files f;
        zov::decode_entry(e, f);
        const size_t len = std::strlen(f.name);
        check(len <= 11);
        check(f.typ == static_cast<char>(e[0]));
        check(f.groesse == zov::decode_unit(e[15], e[14]));
        check(f.groesse <= zov::MAX_ENCODABLE);
        check(zov::decode_name(e + 1) == std::string(f.name));

        int units[8];
        for (int s = 0; s < 8; ++s) {
            units[s] = f.adressen[s];
            check(units[s] <= zov::MAX_ENCODABLE);
            unsigned char b0, b1;
            zov::encode_unit(units[s], b0, b1);
            check(zov::decode_unit(b0, b1) == units[s]);
            // A unit the address map knows has four byte addresses inside the disk.
            for (int typ = 1; typ <= 2; ++typ) {
                int32_t a[4];
                if (zov::unit_addresses(units[s], typ, a)) {
                    const zov::Geometry* g = zov::geometry(typ);
                    for (int j = 0; j < 4; ++j) {
                        check(a[j] >= 0 && a[j] % 512 == 0);
                        check(a[j] / 512 < g->total_sectors);
                    }
                }
            }
        }
        if (std::string(f.name).find_first_not_of(' ') == std::string::npos) {
            // An empty or all-space name is stored as eleven spaces and comes back as such.
            if (size == 0) break;
            continue;
        }
        unsigned char again[32];
        zov::encode_entry(again, f.typ, f.name, f.groesse, units);
        files g;
        zov::decode_entry(again, g);
        check(g.typ == f.typ);
        check(std::strcmp(g.name, f.name) == 0);
        check(g.groesse == f.groesse);
        check(std::memcmp(g.adressen, f.adressen, sizeof f.adressen) == 0);
        if (size == 0) break;
    }
    return 0;
}

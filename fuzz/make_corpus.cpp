// Writes the seed corpora of the fuzz targets with the project's own encoders, so the fuzzers
// start from well-formed containers, disks, program files and index entries.
//   fuzz_make_corpus <corpus folder>   (creates <folder>/<target>/<seed>)
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "disk/imaging.h"
#include "disk/layout.h"
#include "disk/sector_device.h"
#include "disk/writer.h"
#include "editor/progfile.h"
#include "project/container.h"

namespace {

using Bytes = std::vector<unsigned char>;
std::string root;
int failures = 0;

void put(const std::string& target, const std::string& name, const Bytes& b) {
    const std::string dir = root + "/" + target;
    mkdir(root.c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
        ++failures;
    }
}

Bytes program(char typ, const std::string& comment, const std::string& text) {
    std::string header(static_cast<size_t>(zov::text_offset(typ)), ' ');
    header[0] = '%';
    std::vector<char> h(header.begin(), header.end());
    zov::write_comment(h.data(), static_cast<int>(h.size()), comment);
    return zov::build_program_file(h.data(), static_cast<int>(h.size()), typ, text);
}

const char* kText1 = "N10 G90 G0 X0 Y0\nN20 G1 X100 F500 ; Kontur\nN30 M30\n";
const char* kText2 = "( Unterprogramm )\nN10 G91 G1 Z-2\nN20 M17\n";

// A disk described as the disk fuzzer reads it: flags, four fail bytes, the number of index
// sectors, the index sectors and the used data units.
Bytes disk_seed(int typ, const std::vector<zov::WriteFile>& list, int boot_mode,
                const unsigned char fail[4]) {
    const zov::Geometry* g = zov::geometry(typ);
    zov::MemoryDevice d(g->total_sectors, zov::EMPTY_BYTE);
    zov::make_boot_sector(d.sector(0), typ);
    const zov::WriteResult w = zov::write_disk(d, typ, list);
    if (w.status != zov::WriteStatus::Ok) {
        std::fprintf(stderr, "writing a seed disk failed\n");
        ++failures;
    }
    const zov::WritePlan plan = zov::plan_write(list, typ);
    const int32_t* index = zov::index_table(typ);
    const int nindex = plan.entries.empty() ? 1 : plan.entries.back().index_pos + 1;
    Bytes out;
    out.push_back(static_cast<unsigned char>((typ == 2 ? 1 : 0) | (boot_mode << 1)));
    out.insert(out.end(), fail, fail + 4);
    out.push_back(static_cast<unsigned char>(nindex));
    if (boot_mode == 1) out.insert(out.end(), d.sector(0), d.sector(0) + 512);
    for (int m = 0; m < nindex; ++m) out.insert(out.end(), d.sector(index[m]), d.sector(index[m]) + 512);
    for (int u = g->first_unit; u < g->first_unit + plan.units_used; ++u) {
        int32_t a[4];
        zov::unit_addresses(u, typ, a);
        for (int j = 0; j < 4; ++j)
            out.insert(out.end(), d.bytes.begin() + a[j], d.bytes.begin() + a[j] + 512);
    }
    return out;
}

zov::WriteFile wf(const std::string& name, char typ, const Bytes& data) {
    zov::WriteFile w;
    w.name = name;
    w.typ = typ;
    w.data = data;
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    const Bytes p1 = program(1, "KONTUR 1", kText1);
    const Bytes p2 = program(2, "UP BOHREN", kText2);

    // Program files: type byte, then the file's bytes.
    {
        Bytes s{1};
        s.insert(s.end(), p1.begin(), p1.end());
        put("fuzz_progfile", "program", s);
        s = {2};
        s.insert(s.end(), p2.begin(), p2.end());
        put("fuzz_progfile", "subprogram", s);
        const Bytes rec = zov::build_store_record(reinterpret_cast<const char*>(p1.data()), 53, 1, "N10 M30");
        s = {1};
        s.insert(s.end(), rec.begin(), rec.end());
        put("fuzz_progfile", "record", s);
        s = {1, '%', ' ', ':', 0x03};  // short header holding the marker with 0x03
        put("fuzz_progfile", "short_marker", s);
    }

    // Containers.
    {
        zov::Container empty;
        put("fuzz_container", "empty", zov::encode_container(empty));
        zov::Container c;
        c.projektname = "Fräsen Serie 4";
        c.entries.push_back(
            {"KONTUR1", 1, zov::build_store_record(reinterpret_cast<const char*>(p1.data()), 53, 1, kText1)});
        c.entries.push_back(
            {"UPBOHREN", 2,
             zov::build_store_record(reinterpret_cast<const char*>(p2.data()), 52, 2, kText2)});
        c.entries.push_back({"LEER", 1, {}});
        put("fuzz_container", "three_files", zov::encode_container(c));
    }

    // Index entries: a program, a split file's two entries, a high unit number and an empty entry.
    {
        Bytes s(32 * 4);
        const int u1[8] = {10, 11, 0, 0, 0, 0, 0, 0};
        zov::encode_entry(s.data(), 1, "KONTUR1", 20, u1);
        const int u2[8] = {300, 301, 302, 303, 304, 305, 306, 307};
        zov::encode_entry(s.data() + 32, 2, "GROSS", 128, u2);
        const int u3[8] = {zov::LAST_UNIT_1_44_MB, 0, 0, 0, 0, 0, 0, 0};
        zov::encode_entry(s.data() + 64, 2, "GROSS", 16, u3);
        std::memset(s.data() + 96, zov::EMPTY_BYTE, 32);
        put("fuzz_index", "entries", s);
    }

    // Disks of both sizes, one read with its boot sector from the input, one with bad sectors,
    // one not recognised.
    {
        const unsigned char none[4] = {0, 0, 0, 0};
        const unsigned char bad[4] = {15, 16, 2, 0};  // two data sectors and index sector 1
        const std::vector<zov::WriteFile> two = {wf("KONTUR1", 1, p1), wf("UPBOHREN", 2, p2)};
        put("fuzz_disk", "small_720k", disk_seed(1, two, 0, none));
        put("fuzz_disk", "small_1440k", disk_seed(2, two, 0, none));
        put("fuzz_disk", "boot_from_input", disk_seed(2, {wf("KONTUR1", 1, p1)}, 1, none));
        put("fuzz_disk", "bad_sectors", disk_seed(1, two, 0, bad));
        put("fuzz_disk", "not_recognised", disk_seed(2, {wf("KONTUR1", 1, p1)}, 3, none));
    }
    return failures ? 1 : 0;
}

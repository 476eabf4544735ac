/*
 * Lays files out on a disk and writes them, and words the messages about files that do not fit.
 * plan_lengths allocates units and index entries in memory from the lengths alone; write_disk then
 * walks the planned entries in order, writing data sectors before the index sector that points at
 * them, and refuses the whole run if a planned file lacks room. Its single pass relies on the
 * entries being sorted by index position. The size and message functions work from lengths and
 * plan figures, so they need no device.
 */
#include "disk/writer.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace zov {

namespace {
constexpr size_t ENTRY_BYTES = static_cast<size_t>(UNITS_PER_ENTRY) * UNIT_SIZE;  // 16384
// Larger than any disk holds; keeps the counts of an absurd length inside int.
constexpr size_t COUNT_LIMIT = size_t(1) << 30;
}  // namespace

// Rounds up to whole units: 2048 bytes give 1, 2049 give 2 and 0 gives 0. Capping comes before the
// addition so that a huge length cannot wrap around.
int units_for(size_t length) {
    length = std::min(length, COUNT_LIMIT);
    return static_cast<int>((length + UNIT_SIZE - 1) / UNIT_SIZE);
}

int entries_for(size_t length) {
    length = std::min(length, COUNT_LIMIT);
    // An empty file still needs an entry to carry its name, hence 1 where the rounding would give
    // 0. 16384 bytes give 1 entry, 16385 give 2.
    return length == 0 ? 1 : static_cast<int>((length + ENTRY_BYTES - 1) / ENTRY_BYTES);
}

// An unknown type has capacity 0, so capacity_problem tests for that before dividing.
size_t disk_capacity(int floppy_typ) {
    const Geometry* g = geometry(floppy_typ);
    return g ? static_cast<size_t>(g->units()) * UNIT_SIZE : 0;
}

SizeFit size_fit(size_t length, bool large) {
    // Measured against type 2 whatever disk is in use, so Fits is no promise for a smaller one:
    // 1000000 bytes with `large` pass here but exceed the 704512 of a 720k disk. This test comes
    // first because `large` cannot help a file of such a size.
    if (length > disk_capacity(2)) return SizeFit::TooBigForDisk;
    if (!large && length > MAX_WRITE_FILE) return SizeFit::NeedsLarge;
    return SizeFit::Fits;
}

std::string shortfall_text(const std::vector<WriteFile>& files, const Shortfall& s,
                           const NameText& name_text) {
    return message(shortfall_problem(files, s), name_text);
}

std::string shortfall_text(const std::string& name, size_t length, const Shortfall& s) {
    return message(shortfall_problem(name, length, s));
}

Problem shortfall_problem(const std::vector<WriteFile>& files, const Shortfall& s) {
    // An index outside the list still yields a message, with an empty name and length 0, instead
    // of reading past the vector.
    if (s.file < 0 || static_cast<size_t>(s.file) >= files.size()) return shortfall_problem("", 0, s);
    return shortfall_problem(files[s.file].name, files[s.file].data.size(), s);
}

Problem shortfall_problem(const std::string& name, size_t length, const Shortfall& s) {
    const auto entries = [](long long n) {
        return Arg::nested(Problem(Msg::CountIndexEntries, {Arg::num(n)}));
    };
    // Can be negative when only entries ran out; the branch for that case does not use it.
    const long long units_missing = s.units - s.units_left;
    std::vector<Arg> args{Arg::name(name), Arg::num(static_cast<long long>(length))};
    // Both shortages together are tested first, since the entries test below would match as well
    // and leave out the units. Needing 9 units and 2 entries with 5 and 1 left reports 4 units
    // (8192 bytes) and 1 entry missing.
    if (s.entries > s.entries_left && s.units > s.units_left) {
        for (Arg a : {Arg::num(s.units), Arg::num(s.units_left), entries(s.entries), Arg::num(s.entries_left),
                      Arg::num(units_missing), Arg::num(units_missing * UNIT_SIZE),
                      entries(s.entries - s.entries_left)})
            args.push_back(std::move(a));
        return Problem(Msg::ShortfallBoth, std::move(args));
    }
    if (s.entries > s.entries_left) {
        for (Arg a : {entries(s.entries), Arg::num(s.entries_left), entries(s.entries - s.entries_left)})
            args.push_back(std::move(a));
        return Problem(Msg::ShortfallEntries, std::move(args));
    }
    for (Arg a : {Arg::num(s.units), Arg::num(s.units_left), Arg::num(units_missing),
                  Arg::num(units_missing * UNIT_SIZE)})
        args.push_back(std::move(a));
    return Problem(Msg::ShortfallUnits, std::move(args));
}

WritePlan plan_write(const std::vector<WriteFile>& files, int floppy_typ, bool large) {
    std::vector<size_t> lengths;
    lengths.reserve(files.size());
    for (const WriteFile& f : files) lengths.push_back(f.data.size());
    return plan_lengths(lengths, floppy_typ, large);
}

Problem capacity_problem(const WritePlan& plan) {
    const long long capacity = static_cast<long long>(disk_capacity(plan.floppy_typ));
    // These totals also count files that were refused. With 200, 150 and 140 units on a 344-unit
    // disk the second file alone is 6 short and the third still fits, but the plan as a whole is
    // 490 - 344 = 146 short.
    const long long units = plan.units_short(), entries = plan.entries_short();
    Problem p;
    if (plan.fits()) {
        const long long used = static_cast<long long>(plan.units_used) * UNIT_SIZE;
        // Whole per cent, rounded down: 231 units are 473088 of 704512 bytes, shown as 67.
        p = Problem(Msg::CapacityFits, {Arg::num(capacity ? used * 100 / capacity : 0), Arg::num(capacity)});
    } else if (units > 0 && entries > 0) {
        p = Problem(Msg::CapacityShortBoth,
                    {Arg::num(units), Arg::num(units * UNIT_SIZE), Arg::num(entries)});
    } else if (units > 0) {
        p = Problem(Msg::CapacityShortUnits, {Arg::num(units), Arg::num(units * UNIT_SIZE)});
    } else if (entries > 0) {
        p = Problem(Msg::CapacityShortEntries, {Arg::num(entries)});
    } else {
        p = Problem(Msg::CapacityShort);
    }
    // fits() takes no account of skipped files, so the verdict is wrapped in a message that gives
    // their number.
    if (plan.too_big.empty()) return p;
    return Problem(Msg::CapacitySkipped,
                   {Arg::nested(p), Arg::num(static_cast<long long>(plan.too_big.size()))});
}

std::string capacity_text(const WritePlan& plan) { return message(capacity_problem(plan)); }

WritePlan plan_lengths(const std::vector<size_t>& lengths, int floppy_typ, bool large) {
    WritePlan plan;
    plan.floppy_typ = floppy_typ;
    plan.large = large;
    const Geometry* g = geometry(floppy_typ);
    // The empty plan returned here answers true to fits(), so a caller has to check the type
    // itself, as write_disk does before planning.
    if (!g) return plan;
    const int capacity = g->index_entries();
    plan.units_free = g->units();
    plan.entries_free = capacity;
    int next_unit = g->first_unit;
    int next_entry = 0;

    for (size_t f = 0; f < lengths.size(); ++f) {
        const size_t len = lengths[f];
        // Skipped files stay out of the needed totals and of not_fitting, so they neither take
        // room nor block the run.
        if (!large && len > MAX_WRITE_FILE) {
            plan.too_big.push_back(static_cast<int>(f));
            continue;
        }
        const int units = units_for(len);
        const int entries = entries_for(len);
        plan.units_needed += units;
        plan.entries_needed += entries;
        // units can be 0: on a full disk next_unit is last_unit + 1, the sum comes to last_unit,
        // and an empty file still fits while an entry is free.
        if (next_entry + entries > capacity || next_unit + units - 1 > g->last_unit) {
            plan.not_fitting.push_back(static_cast<int>(f));
            // Neither cursor has moved for this file, so the figures show what was left at its
            // turn, and a smaller file later in the list can still use that space.
            plan.shortfalls.push_back(Shortfall{static_cast<int>(f), units, entries,
                                                g->last_unit + 1 - next_unit, capacity - next_entry});
            continue;
        }
        const size_t per_entry = ENTRY_BYTES;
        for (int part = 0; part < entries; ++part) {
            PlannedEntry e;
            e.file = static_cast<int>(f);
            e.index_pos = next_entry / ENTRIES_PER_SECTOR;
            e.slot = next_entry % ENTRIES_PER_SECTOR;
            e.offset = part * per_entry;
            // 40000 bytes become parts of 16384, 16384 and 7232 bytes; the last has 57 records and
            // 4 units. Full parts are whole numbers of units, so the parts' 8 + 8 + 4 units equal
            // units_for(40000) = 20, the number checked above.
            e.length = std::min(len - e.offset, per_entry);
            // A partial last record still counts, so no byte of the file is lost; the rest of
            // that record reads back as the zero fill of its sector.
            e.records = static_cast<int>((e.length + RECORD_SIZE - 1) / RECORD_SIZE);
            const int n_units = static_cast<int>((e.length + UNIT_SIZE - 1) / UNIT_SIZE);
            // Places not filled stay 0, which write_entry_data takes as the end of the list.
            for (int s = 0; s < n_units; ++s) e.units[s] = next_unit++;
            e.last_of_file = part == entries - 1;
            plan.entries.push_back(e);
            ++next_entry;
        }
    }
    plan.units_used = next_unit - g->first_unit;
    return plan;
}

namespace {

// Writes the data sectors of one planned entry; returns the number of failed sectors.
int write_entry_data(SectorDevice& dev, int floppy_typ, const PlannedEntry& e,
                     const std::vector<unsigned char>& data, WriteObserver* obs,
                     const std::function<void()>& step) {
    int failed = 0;
    unsigned char buf[SECTOR_SIZE];
    for (int s = 0; s < UNITS_PER_ENTRY && e.units[s] != 0; ++s) {
        int32_t addr[4];
        if (!unit_addresses(e.units[s], floppy_typ, addr)) continue;  // the plan never does this
        for (int j = 0; j < 4; ++j) {
            const size_t off = static_cast<size_t>(UNIT_SIZE) * s + SECTOR_SIZE * j;
            // The last unit may be used in part: 600 bytes write two sectors, the second with 88
            // bytes and fill, and leave the unit's other two untouched. planned_sectors rounds the
            // same way, so the step count agrees with its total.
            if (off >= e.length) break;
            const size_t n = std::min<size_t>(SECTOR_SIZE, e.length - off);
            std::memset(buf, SECTOR_FILL, sizeof buf);
            std::memcpy(buf, data.data() + e.offset + off, n);
            const bool ok = dev.write(addr[j] / SECTOR_SIZE, buf);
            // A failure is counted but does not end the loop, and step() still runs, so progress
            // counts attempts rather than successes.
            if (!ok) ++failed;
            if (obs) obs->data_sector(addr[j], ok);
            step();
        }
    }
    return failed;
}

}  // namespace

int planned_sectors(const WritePlan& plan) {
    const Geometry* g = geometry(plan.floppy_typ);
    if (!g) return 0;
    // Index sectors count in full even for a plan without entries, because write_disk writes the
    // empty ones too.
    int n = g->index_sectors;
    for (const PlannedEntry& e : plan.entries)
        n += static_cast<int>((e.length + SECTOR_SIZE - 1) / SECTOR_SIZE);
    return n;
}

WriteResult write_disk(SectorDevice& dev, int floppy_typ, const std::vector<WriteFile>& files,
                       WriteObserver* obs, const Progress& progress, bool large) {
    WriteResult res;
    if (!geometry(floppy_typ)) {
        res.status = WriteStatus::NotFormatted;
        return res;
    }
    const WritePlan plan = plan_write(files, floppy_typ, large);
    // Both name lists are filled before the check below, so the caller gets them even when nothing
    // is written.
    for (int f : plan.too_big) res.skipped.push_back(files[f].name);
    for (int f : plan.not_fitting) res.not_fitting.push_back(files[f].name);
    if (!plan.fits()) {
        res.status = WriteStatus::DoesNotFit;
        return res;
    }

    res.sectors = planned_sectors(plan);
    int done = 0;
    bool stop = false;  // asked to stop: no further file is begun
    const std::function<void()> step = [&] {
        ++done;
        // Once stop is set the callback is not asked again, so a later true cannot revive the run.
        if (!stop && progress && !progress(done, res.sectors)) stop = true;
    };

    const int32_t* table = index_table(floppy_typ);
    size_t next_entry = 0;    // into plan.entries
    size_t next_skipped = 0;  // into plan.too_big
    // Reports the skipped files that come before file `limit` in the input order.
    auto report_skipped = [&](size_t limit) {
        while (next_skipped < plan.too_big.size() &&
               static_cast<size_t>(plan.too_big[next_skipped]) < limit) {
            const WriteFile& f = files[plan.too_big[next_skipped++]];
            if (obs) obs->file_skipped(f.name, f.data.size());
        }
    };

    unsigned char index[SECTOR_SIZE];
    for (int m = 0; m < index_length(floppy_typ); ++m) {
        const int L = table[m];
        if (obs) obs->index_begin(m, L);
        std::memset(index, EMPTY_BYTE, sizeof index);
        int used = 0;
        // One cursor serves all index sectors because the plan is sorted by index_pos. A file's
        // run may cross into the next sector and goes on there even after a stop. When a stop
        // breaks the loop, the cursor stays put, later values of m no longer match it, and those
        // sectors go out empty.
        while (next_entry < plan.entries.size() && plan.entries[next_entry].index_pos == m) {
            const PlannedEntry& e = plan.entries[next_entry];
            // A stop request takes effect between files: a file is written whole or not at all.
            if (stop && e.offset == 0) break;
            ++next_entry;
            const WriteFile& f = files[e.file];
            // Keeps the observer's events in input order. For the further parts of a long file it
            // reports nothing new, as next_skipped has already moved past the earlier ones.
            report_skipped(static_cast<size_t>(e.file));
            encode_entry(index + ENTRY_SIZE * e.slot, f.typ, f.name, e.records, e.units);
            res.failed_data_sectors += write_entry_data(dev, floppy_typ, e, f.data, obs, step);
            if (e.last_of_file) {
                ++res.files_written;
                if (obs) obs->file_done(f.name, f.data.size());
            }
            ++used;
        }
        if (stop) next_skipped = plan.too_big.size();  // files after the stop are not reported
        // When all sixteen slots are used, pending skipped files wait for the next index sector,
        // or for the final call after the loop.
        if (used < ENTRIES_PER_SECTOR) {
            // Skipped files up to the next written one belong to this index sector.
            report_skipped(next_entry < plan.entries.size()
                               ? static_cast<size_t>(plan.entries[next_entry].file)
                               : files.size());
        }
        const bool ok = dev.write(L, index);
        if (obs) obs->index_written(m, L, ok);
        step();
        if (!ok) {
            // The result of this flush is ignored; the status stays IndexSectorFailed either way.
            dev.flush();  // keep what was written; the run has failed anyway
            dev.reset();
            res.status = WriteStatus::IndexSectorFailed;
            res.failed_index_sector = L;
            return res;
        }
    }
    // Needed when the last index sector was full. After a stop next_skipped is already at the end,
    // so this reports nothing.
    report_skipped(files.size());

    // The order of these tests sets which status wins. A stop requested during the last file
    // leaves files_written complete, so the run does not count as Cancelled. In a cancelled run,
    // failed data sectors show only in failed_data_sectors.
    if (!dev.flush())
        res.status = WriteStatus::FlushFailed;
    else if (res.files_written < static_cast<int>(files.size() - plan.too_big.size()))
        res.status = WriteStatus::Cancelled;
    else if (res.failed_data_sectors > 0)
        res.status = WriteStatus::DataSectorsFailed;
    else
        res.status = WriteStatus::Ok;
    return res;
}

}  // namespace zov

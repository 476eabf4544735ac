// Disks and project files as zovdisk's commands open, read and write them.
#include "cli/disk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/fileio.h"
#include "cli/common.h"
#include "disk/check.h"
#include "disk/emulator.h"
#include "disk/imaging.h"
#include "disk/removable.h"
#include "disk/retry.h"
#include "disk/verify.h"
#include "disk/layout.h"

using namespace zov;

namespace zovcli {

namespace {

// A file or device given as a disk: a regular file (an image) or a block device with a disk in
// it; anything else is refused with a message naming `arg`.
bool disk_file_usable(const std::string& arg, const std::string& path, const struct stat& st) {
    // The order of the tests decides the message: a folder is named as such before the general
    // refusal of FIFOs, character devices and sockets.
    if (S_ISDIR(st.st_mode)) {
        msg(arg, _("ist ein Verzeichnis, keine Diskette"));
        return false;
    }
    if (!S_ISBLK(st.st_mode) && !S_ISREG(st.st_mode)) {
        msg(arg, NOT_A_DISK);
        return false;
    }
    // Only a block device is asked for a medium. For a regular file the text stays empty, and
    // empty text means usable, so an image passes without the drive query.
    const std::string no_disk = S_ISBLK(st.st_mode) ? no_medium_message(path) : std::string();
    if (!no_disk.empty()) {
        msg(arg, no_disk);
        return false;
    }
    return true;
}

}  // namespace

std::string disk_path(const std::string& arg) {
    if (arg == "a:" || arg == "A:") return "/dev/fd0";
    if (arg == "b:" || arg == "B:") return "/dev/fd1";
    std::string dir;
    int slot = 0;
    struct stat st;
    // The stat comes first so that an existing file whose own name looks like "DIR@N" is taken as
    // that file; the slot reading is tried only when nothing of that name can be found.
    if (stat(arg.c_str(), &st) != 0 && parse_slot_arg(arg, dir, slot)) return slot_image_path(dir, slot);
    return arg;
}

// true means only that there is no objection to the number. An argument without '@', with nothing
// before it, or whose folder does not exist also gives true, and opening it later reports what is
// wrong.
bool slot_arg_usable(const std::string& arg) {
    struct stat st;
    // The last '@' separates the number, so a folder name may hold one itself: "a@b@7" gives the
    // folder "a@b" and the number "7".
    const size_t at = arg.rfind('@');
    // lstat does not follow links, so a symbolic link of exactly this name counts as an entry of
    // its own even when its target is gone.
    if (at == std::string::npos || at == 0 || lstat(arg.c_str(), &st) == 0) return true;
    const std::string dir = arg.substr(0, at);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    int slot = 0;
    std::string err;
    if (parse_slot_number(arg.substr(at + 1), slot, &err)) return true;
    msg(arg, err);
    return false;
}

// Every value but 1 gives the word for size 2, so an unset typ of 0 also reads as the larger disk;
// call it with a recognised or planned typ.
const char* size_word(int typ) { return zov::size_name(typ == 1 ? 1 : 2); }

Disk::~Disk() = default;

// Sets up one of three ways to the sectors: raw_ for a raw stick slot, path_dev_ with retry_dev_
// for a drive, or mem_ for an image. dev() picks whichever is set. typ stays 0 here; recognise()
// must run next, before anything that needs the geometry. Each false return has already printed
// its message.
bool Disk::open(const std::string& a, bool for_write) {
    arg = a;
    // DEVICE@N: a slot of a raw emulator stick (a block device or a file holding its copy).
    std::string stick, err;
    int stick_slot = 0;
    // The raw slot form is tried before the folder form because both are written with '@'. Only
    // NotRaw leaves the switch and goes on to the ordinary path below.
    switch (parse_raw_slot_arg(a, stick, stick_slot, &err)) {
        case RawArg::Bad:
            msg(arg, err);
            return false;
        case RawArg::Raw: {
            path = stick;
            raw_.reset(new RawSlotDevice());
            if (!raw_->open(stick, stick_slot, for_write, &err)) {
                // dev() chooses by which pointer is set, so a device that failed to open must not
                // stay behind in raw_.
                raw_.reset();
                msg(arg, err);
                return false;
            }
            return true;
        }
        case RawArg::NotRaw:
            break;
    }
    if (!slot_arg_usable(a)) return false;
    path = disk_path(a);
    struct stat st;
    std::string slot_dir;
    err.clear();
    // The order of the conditions below matters: errno is read straight after stat, and
    // parse_slot_arg runs before for_write is tested. So slot_dir and slot are also filled when an
    // empty slot is only read, and the message further down relies on that. The 2 asks for the
    // 1.44MB size.
    int slot = 0;
    // A slot of an emulator stick that holds no image yet gets a formatted 1.44MB one when written.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT && parse_slot_arg(a, slot_dir, slot) && for_write &&
        !ensure_slot_image(slot_dir, slot, 2, &err)) {
        msg(arg, err);
        return false;
    }
    // A second stat is needed because ensure_slot_image may just have created the file; it also
    // fills st for the checks that follow.
    if (stat(path.c_str(), &st) != 0) {
        // errno is saved at once, since building the message may call functions that change it.
        int e = errno;
        // A non-empty slot_dir shows that the argument was read as a slot, so the user is told of
        // an empty slot and not of a missing file.
        if (e == ENOENT && !slot_dir.empty())
            msg(arg, tf(_("Slot %s ist leer (%s fehlt)"), slot, path));
        else
            msg(arg, e == ENOENT ? std::string(_("Datei nicht gefunden")) : io_reason(e));
        return false;
    }
    if (!disk_file_usable(arg, path, st)) return false;
    // A drive is neither locked nor read in advance here. RetryingDevice is built on *path_dev_,
    // so path_dev_ must be set first and outlive it; the class declares path_dev_ before
    // retry_dev_, so the wrapper is destroyed first.
    if (S_ISBLK(st.st_mode)) {
        path_dev_.reset(new PathDevice(path));
        retry_dev_.reset(new RetryingDevice(*path_dev_));
        return true;
    }
    // The size is checked before anything is read, so a huge file costs nothing.
    auto wrong_size = [&](long long size) {
        // A file with room for more than one raw slot is probably a copy of a whole stick, so the
        // message then adds how to name one of its slots. Both texts report the same size.
        msg(arg, raw_slot_count(size) > 1
                     ? tf(_("Das Image hat keine Standardgrösse (720k, 1.44MB), Grösse: %s Bytes; ein "
                            "Emulator-Stick ohne Dateisystem wird mit seinem Slot angegeben: %s@N (zovdisk "
                            "slots %s)"),
                          fmt_int(size), printable(arg), printable(arg))
                     : tf(_("Das Image hat keine Standardgrösse (720k, 1.44MB), Grösse: %s Bytes"),
                          fmt_int(size)));
        return false;
    };
    if (!is_standard_image_size(static_cast<long long>(st.st_size))) return wrong_size(st.st_size);
    // The lock is taken before the read, so the bytes changed in memory are those that commit()
    // later replaces. must_exist is true because the file was found just above; if it has vanished
    // since, that is an error.
    if (for_write && !lock(true)) return false;
    std::vector<unsigned char> bytes;
    err.clear();
    if (!read_file(path, bytes, &err, static_cast<size_t>(st.st_size))) {
        msg(arg, _("Image kann nicht gelesen werden") + reason(err));
        return false;
    }
    // The file can be replaced or changed between the stat and the read, above all when it is only
    // read and no lock is held. The size is therefore checked again on the bytes that were really
    // read.
    if (!is_standard_image_size(static_cast<long long>(bytes.size())))
        return wrong_size(static_cast<long long>(bytes.size()));
    mem_.reset(new MemoryDevice());
    // swap hands the buffer over without copying the whole image.
    mem_->bytes.swap(bytes);
    return true;
}

// Locks whatever path names, so path must be set before. The lock belongs to lock_ and thus lasts
// beyond this call.
bool Disk::lock(bool must_exist) {
    std::string err;
    switch (lock_.lock(path, &err)) {
        case FileLock::Result::Locked:
            return true;
        case FileLock::Result::Missing:
            // With must_exist false a missing image counts as success, so true does not prove that
            // a lock is held.
            if (!must_exist) return true;
            msg(arg, _("Image kann nicht geöffnet werden: ") + io_reason(ENOENT));
            return false;
        case FileLock::Result::Failed:
            break;
    }
    // Failed stands both for a lock held by someone else and for a file that cannot be opened;
    // busy() tells them apart, and only the second case shows err.
    msg(arg, lock_.busy() ? std::string(_("Image wird gerade von einem anderen Programm benutzt"))
                          : _("Image kann nicht geöffnet werden: ") + err);
    return false;
}

// Needs a successful open() and sets typ, which read_whole() passes on to the reader. typ keeps
// its new value even when the size check below fails, so callers must go by the result and not by
// typ.
bool Disk::recognise(const char* not_zov) {
    unsigned char sec[512];
    if (!dev().read(0, sec)) {
        msg(arg, _("Sektor 0 (Bootsektor) kann nicht gelesen werden"));
        return false;
    }
    typ = recognise_boot_sector(sec);
    if (typ == 0) {
        msg(arg, not_zov);
        return false;
    }
    // A slot prepared for 720 KB disks is used in its first 737,280 bytes only.
    if (raw_) raw_->set_floppy_typ(typ);
    // Read or written in the boot sector's layout, an image of the other size gives wrong files.
    if (!image_size_agrees(typ, image_size())) {
        // For example, an image of 737,280 bytes whose boot sector says typ 2 gets size 737280 and
        // the 1.44MB size as expected_size. geometry(typ) can be used here because typ 0 has
        // already returned.
        DiskProblem p;
        p.kind = DiskProblemKind::SizeDisagrees;
        p.size = image_size();
        p.expected_size = geometry(typ)->image_size;
        msg(arg, tf(_("%s; die Diskette wird weder gelesen noch geschrieben"), disk_problem_text(p)));
        return false;
    }
    return true;
}

// Does nothing for drives and raw slots, which have no mem_. For an image it writes the complete
// buffer, whether or not anything in it was changed.
bool Disk::commit() {
    if (!mem_) return true;
    // The lock taken before the image was read is held until the new image has its name.
    std::string err;
    // The new image comes locked, so the read-back after the write sees this image, not one that
    // another writer put in its place meanwhile.
    AtomicFileWriter w;
    // Receives the descriptor of the new file from w.commit(), for lock_ to take over below.
    int fd = -1;
    if (!w.open(path, &err) || !w.append(mem_->bytes.data(), mem_->bytes.size(), &err) ||
        !w.commit(&err, &lock_, &fd)) {
        msg(arg, _("Image kann nicht geschrieben werden") + (err.empty() ? std::string() : ": " + err));
        return false;
    }
    // After the rename, path names a new file, and a lock on the old one no longer keeps out
    // programs that open the path. Adopting the new descriptor keeps the image locked until this
    // Disk is done with it.
    lock_.adopt(fd);
    return true;
}

// Reads the whole disk. false after a message when the index cannot be read.
bool read_whole(Disk& d, ReadResult& r) {
    // The layout comes from d.typ, so recognise() must have succeeded before.
    r = read_disk(d.dev(), d.typ);
    if (!r.ok) {
        // When the read fails, the last problem in the list is taken as the one that stopped it,
        // and its value is shown as the sector. With an empty list -1 is shown.
        int L = r.problems.empty() ? -1 : r.problems.back().value;
        msg(d.arg, tf(_("Fehler beim lesen der Diskette bei Sektor %s (Index)"), fmt_int(L)));
        return false;
    }
    return true;
}

std::string problem_text(const ReadProblem& p) { return message(read_problem(p), latin1_shown); }

// The index entries of each file the reader assembled: runs of consecutive same-named entries.
std::vector<std::vector<const files*>> entries_per_file(const ReadResult& r) {
    // The result holds pointers into r.entries, so r must outlive it and its entries must not be
    // changed or moved meanwhile.
    std::vector<std::vector<const files*>> out;
    // Only neighbours are compared. Entries named A, A, B, A give three groups, {A, A}, {B} and
    // {A}; the later A is not joined to the first.
    for (size_t i = 0; i < r.entries.size(); ++i) {
        if (i == 0 || std::strcmp(r.entries[i].name, r.entries[i - 1].name) != 0) out.emplace_back();
        out.back().push_back(&r.entries[i]);
    }
    return out;
}

std::vector<int> units_of(const std::vector<const files*>& es) {
    std::vector<int> u;
    // An entry holds up to 8 unit numbers and the first 0 ends it: 5, 6, 0, 9 gives 5 and 6, and
    // the 9 after the gap is left out. Order and repeats are kept, so a unit used twice appears
    // twice.
    for (const files* e : es)
        for (int s = 0; s < 8 && e->adressen[s] != 0; ++s) u.push_back(e->adressen[s]);
    return u;
}

void note_disk_size(const std::string& where, const std::string& name, size_t length) {
    // The size is judged as if --large had not been given, so a program that only fits with it
    // gets the first hint. Nothing is refused here.
    switch (size_fit(length, false)) {
        case SizeFit::Fits:
            return;
        case SizeFit::NeedsLarge:
            msg(where, tf(_("Hinweis: %s ist %s Bytes gross; auf eine Diskette wird es nur mit --large "
                            "geschrieben (put, write), sonst höchstens 18432 Bytes"),
                          name, fmt_int((long long)length)));
            return;
        case SizeFit::TooBigForDisk:
            msg(where, tf(_("Hinweis: %s ist %s Bytes gross und passt auf keine Diskette (höchstens %s Bytes "
                            "auf einer 1.44MB Diskette)"),
                          name, fmt_int((long long)length), fmt_int((long long)disk_capacity(2))));
            return;
    }
}

bool kept_runs(const std::vector<WriteFile>& list) {
    for (const WriteFile& f : list)
        if (f.data.size() > MAX_WRITE_FILE) return true;
    return false;
}

// "Es fehlen 50 Einheiten (102400 Bytes) auf der 1.44MB Diskette" for a plan that does not fit.
std::string fit_summary(const WritePlan& plan) {
    const std::string units = fmt_int(plan.units_short());
    // The cast comes before the multiplication, so the product is formed in long long and cannot
    // overflow an int.
    const std::string bytes = fmt_int((long long)plan.units_short() * UNIT_SIZE);
    const std::string entries = fmt_int(plan.entries_short());
    const char* size = size_word(plan.floppy_typ);
    if (plan.units_short() > 0 && plan.entries_short() > 0)
        return tf(_("Es fehlen %s Einheiten (%s Bytes) und %s Indexeinträge auf der %s Diskette"), units,
                  bytes, entries, size);
    if (plan.units_short() > 0)
        return tf(_("Es fehlen %s Einheiten (%s Bytes) auf der %s Diskette"), units, bytes, size);
    if (plan.entries_short() > 0)
        return tf(_("Es fehlen %s Indexeinträge auf der %s Diskette"), entries, size);
    // Reached when the plan reports neither missing units nor missing entries, so the caller still
    // gets a sentence.
    return tf(_("Es fehlen Platz auf der %s Diskette"), size);
}

zov::DiskPolicy write_policy() {
    zov::DiskPolicy p;
    p.verify = verify_writes;
    // An empty setting is treated like a missing one, so safety copies go to the default folder
    // and not to an empty path.
    if (!config_value("Sicherungen", p.safety_dir) || p.safety_dir.empty())
        p.safety_dir = default_safety_dir();
    std::string size;
    config_value("1.44MB", size);
    p.new_slot_typ = format_typ_from_setting(size);
    return p;
}

// Checks and parses only; nothing is opened or locked, so the run itself must still cope with a
// disk that changes afterwards. t is filled only when the argument passes the first two checks.
bool write_target(const std::string& arg, DiskTarget& t) {
    std::string stick, err;
    int raw_slot = 0;
    if (parse_raw_slot_arg(arg, stick, raw_slot, &err) == RawArg::Bad) {
        msg(arg, err);
        return false;
    }
    if (!slot_arg_usable(arg)) return false;
    t = parse_disk_arg(arg);
    struct stat st;
    // A slot may have no image yet, and a raw slot's path is not the whole story, so both skip the
    // file check. Because of the short circuit, st is read below only after a successful stat.
    if (t.kind == TargetKind::Slot || t.kind == TargetKind::RawSlot || stat(t.path.c_str(), &st) != 0)
        return true;  // said by the run
    return disk_file_usable(arg, t.path, st);
}

bool files_may_be_written(const std::string& arg, const std::vector<WriteFile>& list, bool large) {
    // The loop goes on after a fault, so that one call names all faults of all files.
    bool ok = true;
    std::set<std::string> names;
    for (const WriteFile& f : list) {
        // insert reports false for a name already in the set. Such a pair must not reach a disk,
        // where neighbouring entries of one name are read as a single file.
        if (!names.insert(f.name).second) {
            msg(arg,
                tf(_("Name %s kommt mehrfach vor; die Dateien würden beim Lesen zusammengefügt"), f.name));
            ok = false;
        }
        if (!large && f.data.size() > MAX_WRITE_FILE) {
            msg(arg, tf(_("Datei %s ist zu gross für die Diskette (%s Bytes, höchstens %s; mit --large in "
                          "mehreren "
                          "Indexeinträgen)"),
                        f.name, fmt_int((long long)f.data.size()), fmt_int((long long)MAX_WRITE_FILE)));
            ok = false;
        }
        if (f.typ != 1 && f.typ != 2) {
            msg(arg, tf(_("Datei %s hat den unbekannten Typ %s"), f.name, fmt_int(f.typ)));
            ok = false;
        }
    }
    return ok;
}

namespace {

// What a forced rewrite makes of a problem of the disk.
std::string forced_outcome(const DiskProblem& p) {
    // Called only for problems that do not block the rewrite and when the disk's files are kept. A
    // kind not listed here gives empty text, so a new passable kind needs its own case.
    switch (p.kind) {
        case DiskProblemKind::UnitOutsideMap:
            return tf(_("Datei %s verliert die Bytes der Einheit %s"), p.name, fmt_int(p.unit));
        case DiskProblemKind::UnitAfterGap:
            return tf(_("Einheit %s wird nicht übernommen"), fmt_int(p.unit));
        case DiskProblemKind::UnitUsedTwice:
            return tf(_("Datei %s erhält eine eigene Kopie der Einheit %s (soweit ihre Satzanzahl reicht)"),
                      p.name, fmt_int(p.unit));
        case DiskProblemKind::TooManyRecords:
            return tf(_("Datei %s wird auf die Bytes ihrer Einheiten gekürzt"), p.name);
        case DiskProblemKind::TypeChangesInRun:
            return tf(_("Datei %s erhält den Typ ihres letzten Eintrags"), p.name);
        case DiskProblemKind::NameTwice:
            return tf(_("die spätere Datei %s entfällt"), p.name);
        case DiskProblemKind::DataSectorUnreadable:
            return _("die Bytes des Sektors werden als Leerzeichen geschrieben");
        case DiskProblemKind::BadName:
            return _("der Name wird unverändert übernommen");
        default:
            return "";
    }
}

// Names each problem; true when the rewrite may go on.
bool judge(const std::string& arg, const std::vector<DiskProblem>& problems, const RewriteRules& rules) {
    // Every problem is looked at, so the user sees them all at once. One that is neither dropped
    // nor forced is enough to refuse.
    bool ok = true;
    for (const DiskProblem& p : problems) {
        // A problem of a file that is removed or replaced anyway is skipped silently. A blocking
        // one is never skipped, even under a dropped name.
        if (!blocks_rewrite(p) && rules.dropped.count(p.name)) continue;
        const bool names_file = !p.name.empty() && p.kind != DiskProblemKind::DataSectorUnreadable;
        const std::string text =
            names_file ? tf(_("Datei %s: %s"), latin1_shown(p.name), disk_problem_text(p, latin1_shown))
                       : disk_problem_text(p, latin1_shown);
        // force gets past only the problems that do not block; such a problem is printed with its
        // outcome and leaves ok as it is.
        if (rules.force && !blocks_rewrite(p)) {
            msg(arg, tf(_("%s; mit --force: %s"), text,
                        rules.replaces_all ? _("die Dateien der Diskette werden durch das Projekt ersetzt")
                                           : forced_outcome(p)));
            continue;
        }
        // The hint at --force is given only where it would help, not for a blocking problem.
        msg(arg, blocks_rewrite(p)
                     ? tf(_("%s; die Diskette wird nicht verändert"), text)
                     : tf(_("%s; die Diskette wird nicht verändert (mit --force trotzdem)"), text));
        ok = false;
    }
    return ok;
}

// Answers the core's question whether a disk with problems may be rewritten. judged records that
// the question was asked, so that rewrite() does not print the same problems twice. arg and rules
// are references and must outlive the run.
struct CliRun : OpObserver {
    CliRun(const std::string& arg, const RewriteRules& rules) : arg(arg), rules(rules) {}
    bool accept_problems(const std::vector<DiskProblem>& problems) override {
        judged = true;
        return judge(arg, problems, rules);
    }
    const std::string& arg;
    const RewriteRules& rules;
    bool judged = false;
};

}  // namespace

// edit decides the way: when it is set, files is not looked at; when it is null, files must not
// be. The run only returns a status, and this function adds the messages that need the file list
// before leaving the rest to report_run().
int rewrite(const std::string& arg, const DiskTarget& t, const std::vector<WriteFile>* files,
            const EditFiles* edit, RewriteRules& rules) {
    CliRun run(arg, rules);
    DiskPolicy policy = write_policy();
    policy.large = rules.large;
    // The names and sizes of the edited list, for the message of a list that does not fit.
    std::vector<std::pair<std::string, size_t>> edited;
    // Wraps the caller's edit to note the finished list in its order, because a shortfall names
    // its file only by index. *edit is dereferenced inside the call, so building the wrapper with
    // a null edit does no harm.
    const EditFiles keep = [&](const ReadResult& disk, std::vector<WriteFile>& list) {
        if (!(*edit)(disk, list)) return false;
        for (const WriteFile& f : list) edited.emplace_back(f.name, f.data.size());
        return true;
    };
    const OpResult r =
        edit ? update_disk(t, policy, keep, &run) : write_project(t, policy, *files, &run, false);
    // The observer was not asked, so nothing has been printed yet. The result of judge() is not
    // needed, as the run has already failed. If the observer was asked, report_run() returns the
    // failure without a further message.
    if (r.status == OpStatus::DiskProblems && !run.judged) {
        // Problems no rewrite gets past: named with the others of the disk.
        std::vector<DiskProblem> all = r.blocking;
        all.insert(all.end(), r.passable.begin(), r.passable.end());
        judge(arg, all, rules);
        return EXIT_FAIL;
    }
    if (r.status == OpStatus::DoesNotFit) {
        for (const Shortfall& sf : r.plan.shortfalls) {
            // A negative index turns into a huge size_t, so in the edit case it fails the bounds
            // test below and gets an empty name instead of reading outside the list.
            const size_t i = static_cast<size_t>(sf.file);
            const zov::Problem p = !edit ? shortfall_problem(*files, sf)
                                   : i < edited.size()
                                       ? shortfall_problem(edited[i].first, edited[i].second, sf)
                                       : shortfall_problem("", 0, sf);
            msg(arg, tf(_("Datei %s; passt nicht mehr auf die Diskette"), zov::message(p, latin1_shown)));
        }
        msg(arg, tf(_("%s; nichts wurde geschrieben"), fit_summary(r.plan)));
        return EXIT_FAIL;
    }
    return report_run(arg, r);
}

// A folder is listed as a stick with image files, a regular file or block device as a raw stick.
// raw_out may be null; it is set as soon as the path is found, even if the call then fails.
bool stick_slots(const std::string& arg, std::vector<SlotInfo>& slots, bool* raw_out) {
    struct stat st;
    if (stat(arg.c_str(), &st) != 0) {
        msg(arg, tf(_("ist weder ein Ordner noch ein Stick (%s)"), io_reason(errno)));
        return false;
    }
    const bool raw = !S_ISDIR(st.st_mode);
    if (raw_out) *raw_out = raw;
    if (!raw) {
        // A folder without slots is a success with an empty list, unlike a raw stick, where an
        // empty list is refused below.
        slots = list_slots(arg);
        return true;
    }
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        msg(arg, _("ist weder ein Ordner noch ein Stick (FIFO, Zeichengerät oder Socket)"));
        return false;
    }
    std::string err;
    slots = list_raw_slots(arg, &err);
    if (!err.empty()) {
        msg(arg, err);
        return false;
    }
    // No slots and no error means that not even one slot of RAW_SLOT_BYTES fits into the file or
    // device.
    if (slots.empty()) {
        msg(arg, tf(_("ist kein Emulator-Stick: kürzer als ein Slot (%s Bytes, ein Slot hat %s)"),
                    fmt_int(stick_size(arg)), fmt_int(RAW_SLOT_BYTES)));
        return false;
    }
    return true;
}

// Works in two stages. The first switch settles every status but WriteFailed, which goes on to the
// details: verify problems, then the write status, then the format status. The first detail that
// names a failure ends the search, and every way out except Ok gives EXIT_FAIL.
int report_run(const std::string& arg, const OpResult& r) {
    switch (r.status) {
        case OpStatus::Ok:
            return EXIT_OK;
        case OpStatus::NoDisk:
            // An ENOENT with a text of its own is shown with that text. One that merely repeats
            // the system's wording falls through to the plainer message for a missing file.
            if (!r.error.empty() && r.error_no == ENOENT && r.error != io_reason(ENOENT))
                msg(arg, r.error);
            else if (r.error_no == EBUSY)
                msg(arg, _("Image wird gerade von einem anderen Programm benutzt"));
            else if (r.error_no == ENOENT)
                msg(arg, _("Datei nicht gefunden"));
            else
                msg(arg, _("Image kann nicht geöffnet werden: ") +
                             (r.error.empty() ? io_reason(r.error_no) : r.error));
            return EXIT_FAIL;
        case OpStatus::WriteProtected:
            msg(arg, tf(_("Die Diskette ist schreibgeschützt: %s; es wurde nichts geschrieben"),
                        io_reason(r.error_no)));
            return EXIT_FAIL;
        case OpStatus::WrongSize:
            msg(arg, tf(_("Das Image hat keine Standardgrösse (720k, 1.44MB), Grösse: %s Bytes"),
                        fmt_int(r.size)));
            return EXIT_FAIL;
        case OpStatus::NotFormatted:
            msg(arg, _("Die Diskette ist nicht formatiert!"));
            return EXIT_FAIL;
        // rewrite() handles this status itself, with the files by name; this general sentence
        // serves callers that come here directly.
        case OpStatus::DoesNotFit:
            msg(arg, _("Die Dateien passen nicht auf die Diskette; nichts wurde geschrieben"));
            return EXIT_FAIL;
        case OpStatus::DiskProblems:
        case OpStatus::Declined:
            return EXIT_FAIL;  // named when they were found
        case OpStatus::SafetyCopyFailed:
            msg(arg, tf(_("%s; die Diskette wurde nicht verändert"), describe(r.safety)));
            return EXIT_FAIL;
        case OpStatus::CommitFailed:
            msg(arg, _("Image kann nicht geschrieben werden") +
                         (r.error.empty() ? std::string() : ": " + r.error));
            return EXIT_FAIL;
        case OpStatus::VerifyFailed:
            for (const VerifyProblem& p : r.verify.problems)
                msg(arg, _("Überprüfung nach dem Schreiben: ") + describe(p, latin1_shown));
            return EXIT_FAIL;
        case OpStatus::Cancelled:
            msg(arg, _("Das Schreiben wurde abgebrochen"));
            return EXIT_FAIL;
        case OpStatus::SlotSize:
            msg(arg, slot_size_text(r.prepared_typ));
            return EXIT_FAIL;
        case OpStatus::WriteFailed:
            break;
    }
    // These lines are additional and do not return, so the cause of the failed write is still
    // named after them.
    for (const VerifyProblem& p : r.verify.problems)
        msg(arg, _("Überprüfung nach dem Schreiben: ") + describe(p, latin1_shown));
    switch (r.write.status) {
        case WriteStatus::DataSectorsFailed:
            msg(arg, tf(_("Fehler beim schreiben: %s Datensektoren"), fmt_int(r.write.failed_data_sectors)));
            return EXIT_FAIL;
        case WriteStatus::IndexSectorFailed:
            msg(arg, tf(_("Fehler beim schreiben der Diskette bei Sektor %s"),
                        fmt_int(r.write.failed_index_sector)));
            return EXIT_FAIL;
        case WriteStatus::FlushFailed:
            msg(arg, _("Die Daten konnten nicht auf die Diskette geschrieben werden (flush)"));
            return EXIT_FAIL;
        // The write itself names no failure, so the cause is looked for in the formatting next.
        default:
            break;
    }
    switch (r.format.status) {
        case FormatStatus::BadType:
            msg(arg, _("Unbekannte Diskettengrösse"));
            return EXIT_FAIL;
        case FormatStatus::BootSectorFailed:
            msg(arg, _("Fehler beim schreiben (1)") +
                         (r.format.error.empty() ? std::string() : ": " + r.format.error));
            return EXIT_FAIL;
        case FormatStatus::SectorFailed:
            msg(arg, tf(_("Fehler beim schreiben (2) bei Sektor %s"), fmt_int(r.format.sector)));
            return EXIT_FAIL;
        case FormatStatus::FlushFailed:
            msg(arg, _("Die Daten konnten nicht auf die Diskette geschrieben werden (flush)"));
            return EXIT_FAIL;
        default:
            break;
    }
    // The last resort when no detail names a cause, so that a failed run does not end without a
    // message.
    msg(arg, _("Die Diskette konnte nicht beschrieben werden"));
    return EXIT_FAIL;
}

// ---- project files ----------------------------------------------------------------------------

bool load_project(const std::string& path, Container& c) {
    ContainerError e = load_container(path, c);
    // Called without a test because it prints nothing for None.
    project_error(path, e);
    return e == ContainerError::None;
}

void project_error(const std::string& path, ContainerError e) {
    switch (e) {
        case ContainerError::None:
            return;
        case ContainerError::CannotOpen: {
            struct stat st;
            // CannotOpen carries no cause, so the path is looked at again. This inner e is an
            // errno value and hides the parameter; 0 means that stat worked, and only then may st
            // be read, as in the last three branches.
            const int e = stat(path.c_str(), &st) == 0 ? 0 : errno;
            if (e == ENOENT)
                msg(path, _("Projektdatei nicht gefunden"));
            else if (e != 0)
                msg(path, _("Projektdatei kann nicht gelesen werden: ") + io_reason(e));
            else if (S_ISDIR(st.st_mode))
                msg(path, _("ist ein Verzeichnis, keine Projektdatei"));
            else if (!S_ISREG(st.st_mode))
                msg(path, _("Projektdatei kann nicht gelesen werden: keine normale Datei (Gerät, FIFO oder "
                            "Socket)"));
            else
                msg(path, _("Projektdatei kann nicht gelesen werden"));
            return;
        }
        case ContainerError::BadMagic:
            msg(path, _("Dies ist keine Lesbare Projektdatei"));
            return;
        case ContainerError::Incomplete:
            msg(path, _("Projektdatei ist unvollständig!"));
            return;
        case ContainerError::BadPosition:
            msg(path, _("Dateiposition konnte nicht gefunden werden!"));
            return;
    }
}

bool save_project(const std::string& path, const Container& c) {
    std::string err;
    // err may stay empty on failure, in which case the message goes out without a reason.
    if (!save_container(path, c, &err)) {
        msg(path, _("Projekt konnte nicht gespeichert werden") + (err.empty() ? std::string() : ": " + err));
        return false;
    }
    return true;
}

}  // namespace zovcli

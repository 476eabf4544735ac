#pragma once
// Problems and messages of the core as codes with parameters, and the one table that turns them
// into text: German, or its translation in the language in use.
//
// The core (name rule, disk check, reader, writer, verify, file access, images) reports a
// `Problem`: a code and its parameters (numbers, names, words, nested problems). The window and
// `zovdisk` turn it into text with `message()`, each putting in the names of disks and stores
// (Latin-1 bytes) the way its output needs them. Nothing decides anything by a message's words:
// callers look at the code. Every text is one whole format string in the table in messages.cpp,
// so a translation replaces rows, never pieces of sentences.
#include <functional>
#include <string>
#include <vector>

namespace zov {

enum class Msg {
    // The name rule of stores and disks.
    NameEmpty,    // -
    NameTooLong,  // {1} length
    NameBadChar,  // {1} the refused character (a name: raw byte from a store, or text)

    // Checking a disk. "At" rows start with the entry: {1} index sector, {2} entry, {3} name.
    CheckBootUnreadable,        // -
    CheckNotZovDisk,            // -
    CheckSizeDisagrees,         // {1} size name, {2} its bytes, {3} image bytes, {4} the image size's name
    CheckSizeDisagreesOdd,      // the same without {4}: the image's size is no disk size
    CheckIndexUnreadable,       // {1} index sector
    CheckBadName,               // at; {4} the name rule's problem
    CheckUnitOutsideMap,        // at; {4} unit, {5}..{6} the address map
    CheckUnitAfterGap,          // at; {4} unit, {5} slot
    CheckUnitUsedTwice,         // at; {4} unit; {5} sector, {6} entry, {7} name of the other entry
    CheckTooManyRecords,        // at; {4} records, {5} units, {6} most records
    CheckTypeChangesInRun,      // at
    CheckNameTwice,             // at; {4} sector, {5} entry, {6} name of the first file
    CheckDataSectorUnreadable,  // {1} file name, {2} sector
    CheckRunPartNotWhole,       // at; {4} records, {5} units
    CheckRunNotAdjacent,        // at; {4} empty entries between (plural)
    CheckRuns,                  // {1} count (plural), {2} list of CheckRun
    CheckRun,                   // {1} name, {2} entries

    // Reading a disk: {1} file name, {2} the unit or sector (index sector: {1}).
    ReadUnknownUnit,
    ReadBadSector,
    ReadBadIndexSector,
    // The same as the window lists them: {1} file name, {2} entry (from 1), {3} unit or sector.
    ReadUnknownUnitAtEntry,
    ReadBadSectorAtEntry,

    // Verify after write.
    VerifyDiffers,            // {1} sector, {2} programs in it
    VerifyDiffersNoOwner,     // {1} sector
    VerifyUnreadable,         // {1} sector, {2} programs in it
    VerifyUnreadableNoOwner,  // {1} sector
    VerifiedAll,              // {1} sectors read back and found equal (singular)

    // Planning a disk write.
    CountIndexEntries,     // {1} index entries (plural)
    ShortfallUnits,        // {1} name, {2} bytes, {3} units needed, {4} free, {5} missing, {6} their bytes
    ShortfallEntries,      // {1} name, {2} bytes, {3} entries needed (CountIndexEntries), {4} free,
                           // {5} missing (CountIndexEntries)
    ShortfallBoth,         // {1} name, {2} bytes, {3} units needed, {4} free, {5} entries needed, {6} free,
                           // {7} units missing, {8} their bytes, {9} entries missing
    CapacityFits,          // {1} percent, {2} capacity in bytes
    CapacityShortUnits,    // {1} units, {2} their bytes
    CapacityShortEntries,  // {1} index entries
    CapacityShortBoth,     // {1} units, {2} their bytes, {3} index entries
    CapacityShort,         // - (nothing to name)
    CapacitySkipped,       // {1} the capacity text, {2} programs over 18432 bytes (plural)

    // File access. {1}: the reason (IoReason... or a nested problem).
    FileNotWritable,       // {1} reason
    FileCannotOpen,        // {1} reason
    FileCouldNotOpen,      // {1} reason
    FileNotRegular,        // -
    FileNotRegularKind,    // - (device, FIFO or socket)
    FileBusy,              // -
    FileCannotLock,        // {1} reason
    FileCouldNotRead,      // {1} reason
    FileTooBig,            // {1} bytes, {2} most bytes
    FileGrows,             // -
    FileCouldNotCreate,    // {1} reason
    FileNotOpen,           // {1} reason
    FileCouldNotWrite,     // {1} reason
    FileCreatedMeanwhile,  // -
    FileCouldNotReplace,   // {1} reason
    FileUnreadable,        // -

    // Project and store files.
    StoreChangedMeanwhile,  // -
    StoreUnreadable,        // -
    StoreProgramTooBig,     // -
    StoreTooBig,            // -
    StoreWrongLength,       // -

    // Short reasons for an errno value.
    IoNoSpace,
    IoNoPermission,
    IoReadOnlyMedium,
    IoNotFound,
    IoNotADirectory,
    IoIsADirectory,
    IoNameTooLong,
    IoInputOutput,
    IoBusy,
    IoOther,  // {1} errno, {2} the system's text

    // The safety copy before a disk is changed.
    SafetySaved,       // {1} path of the copy
    SafetyEmpty,       // -
    SafetyNotZov,      // -
    SafetyUnreadable,  // -
    SafetyCancelled,   // -
    SafetyFailed,      // {1} reason

    // Writing an image file.
    ImageFileWriteFailed,   // {1} reason
    ImageTargetNotRegular,  // -
    ImageFileCreateFailed,  // {1} reason
    ImageWriteFailed,       // {1} reason
    ImageBusy,              // -

    Count_
};

struct Problem;

// One parameter of a problem.
struct Arg {
    enum class Kind { Number, Text, Name, Names, List };
    Kind kind = Kind::Text;
    long long number = 0;
    std::string text;                // Text: words as they are; Name: bytes from a disk or store
    std::vector<std::string> names;  // Names: joined with ", "
    std::vector<Problem> list;       // List: nested problems, joined with ", " (one: as it is)

    static Arg num(long long n);
    static Arg words(std::string s);
    static Arg name(std::string s);
    static Arg name_list(std::vector<std::string> v);
    static Arg nested(Problem p);
    static Arg nested_list(std::vector<Problem> v);
};

struct Problem {
    Msg code = Msg::Count_;
    std::vector<Arg> args;  // {1} is args[0]

    Problem() = default;
    Problem(Msg c, std::vector<Arg> a = {}) : code(c), args(std::move(a)) {}
    bool empty() const { return code == Msg::Count_; }
};

// How a name (bytes from a disk, a store or the user) goes into the text; unset: as it is.
using NameText = std::function<std::string(const std::string&)>;

// The text of `p` in the language in use: the table's format string with the parameters put in ("{N}" is the
// N-th parameter). Rows with a singular take it when their counting parameter is 1.
std::string message(const Problem& p, const NameText& name_text = {});

// The table's format string of `code` (plural form, translated), e.g. for a test that every code has a text.
const char* message_format(Msg code);

}  // namespace zov

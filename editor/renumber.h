#pragma once
// Renumbering the block numbers (N words) of a program text.
//
// - A block number is the letter 'N' and one or more digits at the start of a line, after any
//   spaces or tabs; the digits end at the first other character ("N10G01" has the number N10).
//   A lower-case 'n', an 'N' without digits, or an N word later in the line is no block number.
// - A line that is empty (spaces, tabs, a CR), a '%' line (program start or end), or holds only
//   comments ("(...)" and ';' to the end of the line) never gets a number, and an N word inside
//   it is not touched.
// - Everything on a line except the N word stays byte for byte: the indent, the text after the
//   number, a CR before the line feed. A number with leading zeros keeps its width (N0010 ->
//   N0020); added numbers take the width of the first such number of at most 18 digits. Removing a
//   number also removes the spaces and tabs that follow it.
// - Jump targets: numbers named by GOTO / GOTOF / GOTOB / GOTOC (with or without 'N', any case)
//   or by M99 P outside comments. Their N words are kept as they are, and no other line is
//   given a referenced number, so every jump still lands on the block it named. With
//   `targets`, the targets are renumbered too and the references rewritten to match; a number
//   that several lines carry cannot be mapped and stays. Removing never removes a target.
// - Nothing is changed when the new numbers would not fit into 18 digits (`error` says so).
#include <string>
#include <vector>

namespace zov {

enum class RenumberMode {
    Existing,  // only the lines that have a block number
    All,       // every line that is not empty or a comment
    Remove,    // remove every block number
};

struct RenumberOptions {
    RenumberMode mode = RenumberMode::Existing;
    long long start = 10;
    long long step = 10;
    bool targets = false;  // renumber jump targets too and rewrite their references
};

struct KeptWord {
    int line;          // 1-based
    std::string word;  // as it stands, e.g. "N0030"
    bool ambiguous;    // several lines carry its number (else: a jump target)
};

struct RenumberResult {
    std::string text;            // the new text (the input unchanged when `error` is set)
    int changed = 0;             // lines whose block number was changed, added or removed
    int references = 0;          // jump references rewritten
    std::vector<KeptWord> kept;  // N words left as they were, in line order
    std::string error;           // German reason; empty on success
};

RenumberResult renumber(const std::string& text, const RenumberOptions& options);

// One German paragraph naming the kept words for a dialog or the command line, e.g.
// "Nicht geändert (Sprungziele): N30 in Zeile 4, N100 in Zeile 12." ("" when none). At most
// `limit` words are named; the rest are counted.
std::string describe_kept(const std::vector<KeptWord>& kept, size_t limit = 20);

}  // namespace zov

#pragma once
// A known part for the toolpath tests: a cover plate 80 x 60 with rounded corners and a
// half-round lug on top, then a drilling. Limits X -10 .. 80, Y 0 .. 70, Z -10 .. 50;
// feed path 258 + 20 pi mm, rapid path 68 + sqrt(2225) mm; 16 moves (N40 to N190, lines 5 to 20).
namespace testparts {
inline const char* const kDeckel =
    "%\n"
    "O0815 (DECKEL)\n"
    "N10 G90 G71 G17\n"
    "N20 T1 M6\n"
    "N30 G0 X-10 Y0 Z5 S2000 M3\n"
    "N40 G1 Z-3 F150\n"
    "N50 X0 F300\n"
    "N60 Y55\n"
    "N70 G2 X5 Y60 R5\n"
    "N80 G1 X30\n"
    "N90 G2 X50 Y60 I10 J0\n"
    "N100 G1 X75\n"
    "N110 G2 X80 Y55 I0 J-5\n"
    "N120 G1 Y5\n"
    "N130 G2 X75 Y0 R5\n"
    "N140 G1 X5\n"
    "N150 G2 X0 Y5 I0 J5\n"
    "N160 G0 Z5\n"
    "N170 X40 Y30\n"
    "N180 G1 Z-10 F100\n"
    "N190 G0 Z50\n"
    "N200 M30\n"
    "%\n";
}  // namespace testparts

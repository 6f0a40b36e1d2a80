// The files of the install package in the order the installer copies them.
// The package stores each under a name whose extension ends in "_", so that
// nothing in it runs or opens by accident; the installer gives each its
// proper name in the destination folder.
#pragma once

#include <array>

struct CopyStep {
  const char* source;  // name in the package folder
  const char* dest;    // name in the destination folder
  bool reportMissing;  // a missing source is reported; otherwise it is skipped silently
  bool program;        // the chart program itself, which must be executable
};

inline constexpr std::array<CopyStep, 12> kCopyList = {{
    {"Kelvanto.ex_", "Kelvanto.exe", true, true},
    {"Kelvanto.ma_", "Kelvanto.man", true, false},
    {"KelvantoS.ma_", "KelvantoS.man", false, false},
    {"AGL.cs_", "AGL.csv", true, false},
    {"AMC.cs_", "AMC.csv", false, false},
    {"BHP.cs_", "BHP.csv", true, false},
    {"BIL.cs_", "BIL.csv", false, false},
    {"ct.tx_", "ct.txt", true, false},
    {"Kelvanto.ls_", "Kelvanto.lst", true, false},
    {"Kelvanto.sw_", "Kelvanto.swl", true, false},
    {"file_id.diz", "file_id.diz", true, false},
    {"Readme.txt", "Readme.1st", true, false},
}};

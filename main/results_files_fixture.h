// Test fixture add-on for the results clean-up: the results file and the
// copy that a clean-up writes beside it, set up as a test case gives them.
#pragma once

#include <string>

#include "platform/runtime/file_system.h"

// Base is a fixture with a working folder (WorkingFolderTest or one made
// from it).
template <class Base>
class WithResultsFiles : public Base {
 protected:
  // Leaves "Kelvanto.res" holding `results` and the clean-up's copy
  // "Kelvanto.tem" holding `copy`; an empty text for no such file.
  static void setResultsFiles(const std::string& results, const std::string& copy) {
    plat::deleteFile("Kelvanto.res");
    plat::deleteFile("Kelvanto.tem");
    if (!results.empty()) Base::writeFile("Kelvanto.res", results);
    if (!copy.empty()) Base::writeFile("Kelvanto.tem", copy);
  }
};

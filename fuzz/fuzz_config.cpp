// Fuzz target: the configuration file as the user may leave it. Reading any
// text must end without a crash, change no file, write nothing new and
// store no setting that would put files in the wrong place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "main/config_file.h"
#include "platform/runtime/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FolderVisit visit = fuzz::EnterFreshFolder();
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(kConfigFileName, text);
  const fuzz::Files before = fuzz::ReadFolder();

  State s;
  try {
    ReadConfig(s);
  } catch (const plat::PlatformError&) {
    // Shown by the event dispatch; the program goes on.
  }
  fuzz::Check(fuzz::MessagesShown() <= 1, "more than one message for one configuration");
  fuzz::Check(s.ListExt.size() <= 4 && s.StockExt.size() <= 4, "an extension longer than 4");
  const State& read = s;
  for (const std::string* name : {&read.ListExt.str(), &read.HistoryExt.str(),
                                  &read.DailyExt.str(), &read.StockExt.str(),
                                  &read.Top50FileName, &read.WatchFileName1}) {
    fuzz::Check(name->find('/') == std::string::npos, "a setting stored that leaves the folder");
  }
  // A stock file extension is either never read or safe to name files by.
  fuzz::Check(s.StockExt.empty() || SettingsPlaceFilesSafely(s, false),
              "a stock file extension stored that would misplace files");
  fuzz::Check(fuzz::ReadFolder() == before, "reading the configuration changed a file");
  fuzz::CheckNothingWrittenOutside();
  return 0;
}

#include "main/daily_list.h"

#include <string>

#include "data/daily_topup.h"
#include "main/config_file.h"
#include "main/main_window.h"
#include "main/working_folder.h"
#include "platform/runtime/file_system.h"

void FLBox1Click(State& s) {
  TForm1& f = *s.Form1;
  const int index = f.FLBox1.itemIndex();
  if (index < 0 || index >= f.FLBox1.count()) return;
  // Settings read faulty would name the files wrongly.
  if (!SettingsPlaceFilesSafely(s)) return;
  // A command-line import or top-up may be writing the same stock files.
  plat::FolderLock lock;
  if (!LockWorkingFolder(lock)) return;
  // The readers' messages name the file by its full path, in the folder the
  // list shows.
  const std::string& folder = f.FLBox1.directory();
  s.CurrentFileName = plat::joinPath(folder.empty() ? plat::currentFolder() : folder,
                                     f.FLBox1.items()[static_cast<std::size_t>(index)]);
  TopUpDailyFile(s);
  f.FLBox1.update();
}

void WireDailyList(State& s) {
  s.Form1->FLBox1.onClick = [&s] { FLBox1Click(s); };
}

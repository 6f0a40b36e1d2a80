#include "main/history_list.h"

#include <string>

#include "data/history_import.h"
#include "main/config_file.h"
#include "main/main_window.h"
#include "main/working_folder.h"
#include "platform/runtime/file_system.h"

void FLBox2Click(State& s) {
  TForm1& f = *s.Form1;
  // Settings read faulty would name the files wrongly.
  if (!SettingsPlaceFilesSafely(s)) return;
  // A command-line import or top-up may be writing the same stock files.
  plat::FolderLock lock;
  if (!LockWorkingFolder(lock)) return;
  // The list holds bare names; the import and its messages work on the full
  // path, in the folder the list shows.
  const int index = f.FLBox2.itemIndex();
  if (index < 0 || index >= f.FLBox2.count()) {
    s.CurrentFileName.clear();
  } else {
    const std::string& folder = f.FLBox2.directory();
    s.CurrentFileName = plat::joinPath(folder.empty() ? plat::currentFolder() : folder,
                                       f.FLBox2.items()[static_cast<std::size_t>(index)]);
  }
  ImportHistoryFile(s, [&f](const std::string& status) { f.Label3.setCaption(status); });
  f.FLBox2.update();
}

void WireHistoryList(State& s) {
  s.Form1->FLBox2.onClick = [&s] { FLBox2Click(s); };
}

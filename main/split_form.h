// The small window of the main menu's "Split or consolidate…": the stock
// highlighted in the stock list, the first day at the new share count and
// the ratio, with OK and Cancel. Its handlers are in split_window.h.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/form.h"

class TSplitForm : public plat::Form {
 public:
  // Lays the window out, hidden.
  TSplitForm();

  plat::Label Label1{*this, "Label1"};  // the stock
  plat::Label Label2{*this, "Label2"};
  plat::Label Label3{*this, "Label3"};
  plat::Edit Edit1{*this, "Edit1"};  // the day
  plat::Edit Edit2{*this, "Edit2"};  // the ratio
  plat::Button ButOK{*this, "ButOK"};
  plat::Button ButCancel{*this, "ButCancel"};
};

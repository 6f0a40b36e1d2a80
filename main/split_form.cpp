/*
 * Lays out the split dialog once, top to bottom, as a fixed 360 x 150 window; its texts are filled
 * and its handlers attached from outside.
 */
#include "main/split_form.h"

#include <string>

namespace {

using plat::Font;

// 12 + 336 ends at 348, leaving the same 12 pixel margin on both sides; Cancel ends there too.
void layOutLabel(plat::Label& label, int top, const std::string& caption) {
  label.setBounds(12, top, 336, 16);
  label.setCaption(caption);
  label.setAutoSize(false);
}

}  // namespace

TSplitForm::TSplitForm() : plat::Form("SplitForm") {
  setBorderStyle(plat::BorderStyle::Single);
  setCaption("Split or consolidate");
  setClientSize(360, 150);
  setColor(plat::kBtnFace);
  setFont(Font{"Arial", 12, false, false, plat::kBlack});

  // Split1Click puts the stock's file name here and SplitOKClick reads it back, so the caption is
  // data as well as display.
  layOutLabel(Label1, 10, "");
  Label1.setFont(Font{"Arial", 12, true, false, plat::kNavy});
  layOutLabel(Label2, 36, "First day at the new share count (03Jun2024 or 2024-06-03):");
  Edit1.setBounds(12, 54, 120, 22);
  layOutLabel(Label3, 82, "Ratio of new to old shares (2:1 split, 1:10 consolidation):");
  Edit2.setBounds(12, 100, 120, 22);
  ButOK.setBounds(196, 116, 70, 25);
  ButOK.setCaption("OK");
  ButCancel.setBounds(278, 116, 70, 25);
  ButCancel.setCaption("Cancel");
  plat::setTabOrder({&Edit1, &Edit2, &ButOK, &ButCancel});
}

// The splash window shown while the program starts: the product name in a
// silver-ringed ellipse on blue, with the maker's name and addresses. It
// takes no input and has no events; the main window's start-up hides it.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/form.h"

// Where the maker can be reached, shown on the splash.
inline constexpr const char* kMakerWebAddress = "www.morvaledata.example";
inline constexpr const char* kMakerEmailAddress = "info@morvaledata.example";

class TSplashform : public plat::Form {
 public:
  TSplashform();

  // Created back to front: each part lies over those before it.
  plat::Label Label7{*this, "Label7"};
  plat::Bevel Bevel1{*this, "Bevel1"};
  plat::Shape Shape1{*this, "Shape1"};
  plat::Shape Shape2{*this, "Shape2"};
  plat::Label Label6{*this, "Label6"};
  plat::Label Label1{*this, "Label1"};
  plat::Label Label2{*this, "Label2"};
  plat::Label Label3{*this, "Label3"};
  plat::Label Label4{*this, "Label4"};
  plat::Label Label5{*this, "Label5"};
};

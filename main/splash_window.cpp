#include "main/splash_window.h"

namespace {

using plat::Font;

void layOutLabel(plat::Label& label, int left, int top, int width, int height,
                 const std::string& caption, const Font& font, bool transparent) {
  label.setBounds(left, top, width, height);
  label.setCaption(caption);
  label.setFont(font);
  label.setTransparent(transparent);
}

}  // namespace

TSplashform::TSplashform() : plat::Form("Splashform") {
  setBorderStyle(plat::BorderStyle::None);
  setSplash(true);
  setStayOnTop(true);
  setEnabled(false);
  setClientSize(536, 328);
  setColor(plat::kBlue);
  setFont(Font{"MS Sans Serif", 11, false, false, plat::kBlack});
  centerOnScreen();

  const Font small{"MS Sans Serif", 11, false, false, plat::kSilver};
  const Font maker{"MS Sans Serif", 19, true, false, plat::kSilver};
  const Font product{"Calligrapher", 72, true, false, plat::kRed};

  layOutLabel(Label7, 216, 249, 108, 24, "Morvale Data",
              Font{"MS Sans Serif", 19, true, false, plat::kGray}, true);
  Bevel1.setBounds(0, 0, 536, 328);
  Shape1.setKind(plat::Shape::Kind::Ellipse);
  Shape1.setBounds(86, 72, 369, 153);
  Shape1.setBrushColor(plat::kSilver);
  Shape2.setKind(plat::Shape::Kind::Ellipse);
  Shape2.setBounds(91, 77, 359, 143);
  Shape2.setBrushColor(plat::kBlue);
  layOutLabel(Label6, 116, 105, 318, 82, "Kelvanto",
              Font{"Calligrapher", 72, true, false, plat::kGray}, true);
  layOutLabel(Label1, 263, 235, 12, 13, "By", small, false);
  layOutLabel(Label2, 214, 250, 108, 24, "Morvale Data", maker, true);
  layOutLabel(Label3, 194, 274, 151, 13, kMakerWebAddress, small, false);
  layOutLabel(Label4, 206, 289, 123, 13, kMakerEmailAddress, small, false);
  layOutLabel(Label5, 113, 108, 321, 73, "Kelvanto", product, true);
  // The free faces that stand in for the original fonts are wider or
  // narrower than they were: the title and its shadow are centred in their
  // labels, and the addresses grow or shrink about their labels' centres, so
  // all stay centred under the ellipse whatever the face.
  for (plat::Label* title : {&Label6, &Label5}) {
    title->setAutoSize(false);
    title->setAlignment(plat::Alignment::Center);
  }
  for (plat::Label* address : {&Label3, &Label4}) address->setAlignment(plat::Alignment::Center);
}

// Plain values shared by the windows, controls and canvas: colours, fonts,
// mouse buttons, shift state and key codes.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// A colour as 0xRRGGBB. kBtnFace stands for the system's button-face colour.
using Color = std::uint32_t;
inline constexpr Color kBlack = 0x000000, kMaroon = 0x800000, kGreen = 0x008000,
                       kOlive = 0x808000, kNavy = 0x000080, kPurple = 0x800080,
                       kTeal = 0x008080, kGray = 0x808080, kSilver = 0xC0C0C0,
                       kRed = 0xFF0000, kLime = 0x00FF00, kYellow = 0xFFFF00,
                       kBlue = 0x0000FF, kFuchsia = 0xFF00FF, kAqua = 0x00FFFF,
                       kWhite = 0xFFFFFF;
inline constexpr Color kBtnFace = 0xFF000000;

// A font by family name as the program names it ("MS Sans Serif", "Arial",
// "Courier New", "Calligrapher"; the layer maps each to a free substitute)
// and by character height in pixels.
struct Font {
  std::string name = "MS Sans Serif";
  int pixelHeight = 11;
  bool bold = false;
  bool italic = false;
  Color color = kBlack;
};

enum class MouseButton { Left, Right, Middle };

// Which of Shift, Alt and Ctrl were held, and which mouse buttons were down.
struct ShiftState {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool left = false;
  bool right = false;
  bool middle = false;
};

// Virtual key codes for key-down events.
inline constexpr int kVkReturn = 13, kVkEscape = 27, kVkLeft = 37, kVkUp = 38,
                     kVkRight = 39, kVkDown = 40;
// Characters for key-press events.
inline constexpr char kCharEnter = 13, kCharEscape = 27;

enum class Alignment { Left, Right, Center };

}  // namespace plat

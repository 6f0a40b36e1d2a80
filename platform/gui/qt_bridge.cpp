/*
 * Translates between the program's values and Qt's: texts, colours, fonts, mouse buttons, shift
 * states and key codes. Program texts are bytes in an ANSI code page, which toQString() and
 * fromQString() convert character by character; toShownQString() is for texts that may hold UTF-8
 * instead. The functions keep no state of their own, though the button colour and the calligraphic
 * font depend on the running application's palette and installed fonts.
 */
#include "platform/gui/qt_bridge.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include "platform/runtime/ansi_text.h"

namespace plat::bridge {

namespace {

// Pairs a font name as the program writes it with the family to ask Qt for.
struct FontSubstitute {
  const char* programName;
  const char* family;
};

// The program names its fonts as the original system had them; these are the
// free faces closest in metrics and look.
constexpr FontSubstitute kFontTable[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Calligrapher", "Z003"},
    {"Book Antiqua", "P052"},
};

// URW's chancery face stands in for the calligraphic font; without it an
// italic serif is the nearest common face.
constexpr const char* kCalligraphicFallback = "DejaVu Serif";

}  // namespace

// Each byte becomes exactly one QChar, so positions and lengths in the result match those in the
// program's string.
QString toQString(std::string_view text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (char byte : text) {
    out += QChar(ansiToUnicode(static_cast<unsigned char>(byte)));
  }
  return out;
}

QString toShownQString(std::string_view text) {
  const std::size_t length = utf8TextLength(text);
  // A length of 0 means the text is not to be read as UTF-8, and its bytes go through the code
  // page. Otherwise only the first `length` bytes are shown.
  if (length == 0) return toQString(text);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(length));
}

int toAnsiChar(QChar c) { return unicodeToAnsi(c.unicode()); }

// Characters the code page lacks come back from toAnsiChar() as a negative code and turn into '?',
// so text from outside the code page does not survive the round trip.
std::string fromQString(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text) {
    int code = toAnsiChar(c);
    out += code < 0 ? '?' : static_cast<char>(code);
  }
  return out;
}

QColor toQColor(Color color) {
  // Tested first because this value stands for the palette's button colour and is not to be split
  // into channels. Other colours hold red in the high byte: 0xFF8000 gives red 255, green 128,
  // blue 0.
  if (color == kBtnFace) return QApplication::palette().color(QPalette::Button);
  return QColor(static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>(color & 0xFF));
}

// Names must match the table exactly, including case; others are passed on as they are, leaving
// the choice of face to Qt. Only the calligraphic face is checked for being installed.
QString substituteFamily(const std::string& name) {
  for (const FontSubstitute& entry : kFontTable) {
    if (name != entry.programName) continue;
    QString family = QString::fromLatin1(entry.family);
    if (name == "Calligrapher" && !QFontDatabase::hasFamily(family)) {
      return QString::fromLatin1(kCalligraphicFallback);
    }
    return family;
  }
  return toQString(name);
}

QFont toQFont(const Font& font) {
  QFont qfont(substituteFamily(font.name));
  // Qt accepts only pixel sizes above zero, so a height of 0 or less becomes 1.
  qfont.setPixelSize(font.pixelHeight > 0 ? font.pixelHeight : 1);
  qfont.setBold(font.bold);
  // The chancery face is italic by nature; its stand-in must slant too.
  bool fallback = font.name == "Calligrapher" &&
                  qfont.family() == QLatin1String(kCalligraphicFallback);
  qfont.setItalic(font.italic || fallback);
  return qfont;
}

ShiftState shiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  ShiftState state;
  state.shift = modifiers.testFlag(Qt::ShiftModifier);
  state.alt = modifiers.testFlag(Qt::AltModifier);
  state.ctrl = modifiers.testFlag(Qt::ControlModifier);
  state.left = buttons.testFlag(Qt::LeftButton);
  state.right = buttons.testFlag(Qt::RightButton);
  state.middle = buttons.testFlag(Qt::MiddleButton);
  return state;
}

// Buttons other than right and middle, such as the extra side buttons, are reported as Left.
MouseButton mouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    default:
      return MouseButton::Left;
  }
}

// Returns 0 for a key without an entry here. Letters and digits keep their value, so Key_A gives
// 65.
int virtualKey(int qtKey) {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
    return qtKey;  // the same codes as the virtual keys
  }
  // The function keys are consecutive in both numberings: F1 gives 112, F5 gives 116.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own, Backtab; for the program it is still Tab, with
    // Shift in the shift state.
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

}  // namespace plat::bridge

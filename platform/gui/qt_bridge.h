// Conversions between the layer's plain values and Qt's, shared by the
// layer's own sources (and by its tests). Not for the program: it includes Qt.
//
// Text: the program's strings are 8-bit text in the Windows ANSI code page
// (1252), as its files are; every string crossing into Qt and back goes
// through toQString / fromQString, so a file loaded into a memo and saved
// again keeps its bytes.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

#include <string>
#include <string_view>

#include "platform/gui/types.h"

namespace plat {

class Form;

namespace bridge {

QString toQString(std::string_view text);
// A name or a title to be shown: UTF-8 where it is UTF-8
// (plat::utf8TextLength), code page 1252 otherwise. For what only shows a
// text (file lists, window titles, message boxes), never for what gives it
// back to the program.
QString toShownQString(std::string_view text);
// Characters outside the code page become '?'.
std::string fromQString(const QString& text);
// The code-page byte of one character, or -1 when it has none.
int toAnsiChar(QChar c);

// kBtnFace maps to the palette's button colour.
QColor toQColor(Color color);

// The free family that stands in for a program font name, e.g. "Arial" ->
// "Liberation Sans"; names not in the table are passed on unchanged.
QString substituteFamily(const std::string& name);
QFont toQFont(const Font& font);

ShiftState shiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
MouseButton mouseButton(Qt::MouseButton button);
// The virtual key code of a Qt key, 0 when it has none.
int virtualKey(int qtKey);

// The text as a message box shows it: CR LF and a lone CR become line breaks.
QString messageBoxText(std::string_view text);
// The standard error box adds a full stop to a text that does not end in
// one, as the original platform's error box did.
QString errorBoxText(std::string_view text);

// The application's hooks for the main form: its close ends the event loop.
void formClosed(Form& form);

// Makes message boxes the standard sink of messages, with the activation
// after each message; `on` false takes both back (the application object
// going).
void useMessageBoxes(bool on);

}  // namespace bridge
}  // namespace plat

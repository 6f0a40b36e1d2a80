// Message boxes: real Qt dialogs as the standard sink of messages. Whichever
// sink takes a message, the window that was active is activated once after
// it, as after a real box closing.
#include <QMessageBox>
#include <QWidget>

#include "platform/gui/form.h"
#include "platform/gui/qt_bridge.h"
#include "platform/runtime/messages.h"

namespace plat {

namespace {

// Shows each record as a modal dialog and blocks until it is answered. The kind picks the icon and
// buttons; errors also get their text finished by errorBoxText().
class MessageBoxes : public MessageSink {
 public:
  bool receive(const MessageRecord& record) override {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QString shown = bridge::messageBoxText(record.text);
    switch (record.kind) {
      case MessageRecord::Kind::Message:
        break;
      case MessageRecord::Kind::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
      case MessageRecord::Kind::Error:
        icon = QMessageBox::Critical;
        shown = bridge::errorBoxText(record.text);
        break;
    }
    // Over the active window, unless that takes no input (the splash).
    Form* owner = Form::activeForm();
    QWidget* parent = (owner != nullptr && owner->visible() && owner->enabled())
                          ? owner->widget()
                          : nullptr;
    QMessageBox box(icon, bridge::toShownQString(record.caption), shown, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (record.kind == MessageRecord::Kind::Question) {
      box.setDefaultButton(QMessageBox::Yes);
      // Dismissing a question with Escape counts as No, while Return takes the default, Yes.
      box.setEscapeButton(QMessageBox::No);
    }
    // True only for Yes; No, Escape and the OK of a plain message or error give false.
    return box.exec() == QMessageBox::Yes;
  }
};

// The one instance; its address is how DeliverAmongForms tells real boxes from another sink.
MessageBoxes boxes;

// The owner is fetched once, before the sink runs, so beginModalBox() and endModalBox() reach the
// same form even if the active form changes meanwhile. With another sink only the end is reported,
// which still brings the activation after the message.
bool DeliverAmongForms(MessageSink& sink, const MessageRecord& record) {
  Form* owner = Form::activeForm();
  const bool realBox = &sink == &boxes;
  if (owner != nullptr && realBox) owner->beginModalBox();
  const bool answer = sink.receive(record);
  if (owner != nullptr) owner->endModalBox(realBox);
  return answer;
}

}  // namespace

void bridge::useMessageBoxes(bool on) {
  setStandardMessageSink(on ? &boxes : nullptr);
  setMessageDelivery(on ? &DeliverAmongForms : nullptr);
}

// Turns CR LF and a lone CR into one line feed each and leaves a lone LF alone: "a\r\nb\rc"
// becomes three lines.
QString bridge::messageBoxText(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += text[i];
    }
  }
  return toShownQString(lines);
}

QString bridge::errorBoxText(std::string_view text) {
  QString shown = messageBoxText(text);
  // Adds a full stop when the last byte sorts after '.', as letters and digits do: "File not
  // found" gains one, "Done." does not. Without the unsigned cast, bytes from 0x80 up could
  // compare as negative and get none.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') shown += QLatin1Char('.');
  return shown;
}

}  // namespace plat

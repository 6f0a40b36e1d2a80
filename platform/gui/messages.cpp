// Message boxes: real Qt dialogs, or the records of a test sink. Both ways
// end the same: the activate handler of the window that was active runs once.
#include <QMessageBox>
#include <QWidget>

#include "platform/gui/application.h"
#include "platform/gui/form.h"
#include "platform/gui/qt_bridge.h"

namespace plat {

namespace {

MessageSink* installedSink = nullptr;

bool showBox(MessageRecord::Kind kind, const std::string& text) {
  Form* owner = Form::activeForm();
  bool answer = false;
  if (installedSink != nullptr) {
    answer = installedSink->receive(MessageRecord{kind, Application::title(), text});
    if (owner != nullptr) owner->endModalBox(false);
    return answer;
  }

  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QString shown = bridge::messageBoxText(text);
  switch (kind) {
    case MessageRecord::Kind::Message:
      break;
    case MessageRecord::Kind::Question:
      icon = QMessageBox::Question;
      buttons = QMessageBox::Yes | QMessageBox::No;
      break;
    case MessageRecord::Kind::Error:
      icon = QMessageBox::Critical;
      shown = bridge::errorBoxText(text);
      break;
  }
  // Over the active window, unless that takes no input (the splash).
  QWidget* parent = (owner != nullptr && owner->visible() && owner->enabled())
                        ? owner->widget()
                        : nullptr;
  QMessageBox box(icon, bridge::toQString(Application::title()), shown, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  if (kind == MessageRecord::Kind::Question) {
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  }
  if (owner != nullptr) owner->beginModalBox();
  answer = box.exec() == QMessageBox::Yes;
  if (owner != nullptr) owner->endModalBox(true);
  return answer;
}

}  // namespace

void showMessage(const std::string& text) { showBox(MessageRecord::Kind::Message, text); }

void FaultMessages::show(const std::string& text) {
  ++count_;
  if (count_ <= kShown) showMessage(text);
}

void FaultMessages::finish() {
  if (count_ <= kShown) return;
  showMessage("In all " + std::to_string(count_) + " faulty lines were left out (" +
              std::to_string(count_ - kShown) + " of them not shown).");
}

bool askYesNo(const std::string& text) { return showBox(MessageRecord::Kind::Question, text); }

void showErrorBox(const std::string& text) { showBox(MessageRecord::Kind::Error, text); }

void setMessageSink(MessageSink* sink) { installedSink = sink; }

bool RecordingSink::receive(const MessageRecord& record) {
  records.push_back(record);
  if (record.kind != MessageRecord::Kind::Question || answers.empty()) return true;
  bool answer = answers.front();
  answers.pop_front();
  return answer;
}

std::vector<std::string> RecordingSink::texts() const {
  std::vector<std::string> all;
  all.reserve(records.size());
  for (const MessageRecord& record : records) all.push_back(record.text);
  return all;
}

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
  return toQString(lines);
}

QString bridge::errorBoxText(std::string_view text) {
  QString shown = messageBoxText(text);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') shown += QLatin1Char('.');
  return shown;
}

}  // namespace plat

/*
 * Builds a form's menu bar from Qt actions and routes their signals to onClick through dispatch(),
 * so a menu handler runs under the same rules as other handlers. A top-level item starts as a
 * plain action; the first entry added under it turns it into a menu. Items keep a reference to
 * their MainMenu, which must outlive their construction and the adding of entries.
 */
#include "platform/gui/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/gui/form.h"
#include "platform/gui/qt_bridge.h"
#include "platform/runtime/messages.h"

namespace plat {

MenuItem::MenuItem(MainMenu& menu, const std::string& name, const std::string& caption)
    : bar_(menu), name_(name), context_(std::make_unique<QObject>()) {
  action_ = menu.bar_->addAction(bridge::toQString(caption));
  action_->setObjectName(QString::fromStdString(name));
  QObject::connect(action_, &QAction::triggered, context_.get(), [this] { dispatch(onClick); });
}

MenuItem::MenuItem(MenuItem& parent, const std::string& name, const std::string& caption)
    : bar_(parent.bar_), name_(name), context_(std::make_unique<QObject>()) {
  parent.ensureMenu();
  // A separator gets no connection, so its onClick never runs.
  if (caption == "-") {
    action_ = parent.menu_->addSeparator();
  } else {
    action_ = parent.menu_->addAction(bridge::toQString(caption));
    QObject::connect(action_, &QAction::triggered, context_.get(), [this] { dispatch(onClick); });
  }
  action_->setObjectName(QString::fromStdString(name));
}

MenuItem::~MenuItem() = default;

// Replaces the plain action by the menu's own, carrying over text, name and enabled state. Later
// calls return at once. A pointer taken from action() before the first entry was added is no
// longer valid afterwards.
void MenuItem::ensureMenu() {
  if (menu_ != nullptr) return;
  QMenuBar* bar = bar_.bar_;
  QAction* entry = action_;
  menu_ = new QMenu(entry->text(), bar);
  QAction* opener = menu_->menuAction();
  opener->setObjectName(entry->objectName());
  opener->setEnabled(entry->isEnabled());
  // Inserted in front of the old action before that is removed, so the menu keeps its place in the
  // bar. Deleting the old action also ends its connection to onClick.
  bar->insertAction(entry, opener);
  bar->removeAction(entry);
  delete entry;
  action_ = opener;
  // The handler of a menu with entries runs when the menu opens, before the
  // user sees its entries.
  QObject::connect(menu_, &QMenu::aboutToShow, context_.get(), [this] { dispatch(onClick); });
}

void MenuItem::setEnabled(bool enabled) { action_->setEnabled(enabled); }

bool MenuItem::enabled() const { return action_->isEnabled(); }

void MenuItem::setCaption(const std::string& caption) {
  action_->setText(bridge::toQString(caption));
}

std::string MenuItem::caption() const { return bridge::fromQString(action_->text()); }

void MenuItem::click() {
  // Needed for the menu branch, which calls the handler directly without opening the menu, so Qt
  // does not check the state there.
  if (!action_->isEnabled()) return;
  if (menu_ != nullptr) {
    dispatch(onClick);
  } else {
    action_->trigger();
  }
}

MainMenu::MainMenu(Form& form, const std::string& name) : bar_(new QMenuBar) {
  bar_->setObjectName(QString::fromStdString(name));
  form.attachMenu(*this);
}

void Form::attachMenu(MainMenu& menu) { attachMenuBar(menu.bar()); }

// The bar belongs to the form's window and goes with it.
MainMenu::~MainMenu() = default;

}  // namespace plat

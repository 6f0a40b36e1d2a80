// The main menu above a form's client area: top-level menus with entries, and
// top-level entries that act at once ("About").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QObject;

namespace plat {

class Form;
class MainMenu;

class MenuItem {
 public:
  // A top-level entry of the menu bar.
  MenuItem(MainMenu& menu, const std::string& name, const std::string& caption);
  // An entry of a top-level menu; a caption of "-" makes a separator.
  MenuItem(MenuItem& parent, const std::string& name, const std::string& caption);
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& name() const { return name_; }
  void setEnabled(bool enabled);
  bool enabled() const;
  void setCaption(const std::string& caption);
  std::string caption() const;
  // Chooses the entry as a user would (tests); for a top-level menu with
  // entries, runs the handler of its opening. A disabled entry does nothing.
  void click();

  // An entry chosen; for a top-level menu with entries, the menu opened.
  std::function<void()> onClick;

  QAction* action() const { return action_; }

 private:
  void ensureMenu();  // turns a top-level entry into a menu with entries

  MainMenu& bar_;
  std::string name_;
  QAction* action_ = nullptr;
  QMenu* menu_ = nullptr;
  // Owns the signal connections to onClick, so none outlives the entry.
  std::unique_ptr<QObject> context_;
};

class MainMenu {
 public:
  // Places the menu bar above the form's client area, which keeps its size.
  MainMenu(Form& form, const std::string& name);
  ~MainMenu();
  MainMenu(const MainMenu&) = delete;
  MainMenu& operator=(const MainMenu&) = delete;
  QMenuBar* bar() const { return bar_; }

 private:
  friend class MenuItem;
  QMenuBar* bar_;
};

}  // namespace plat

// The program's menus as the user meets them: the status menu opened from the menu
// bar, pop-up menus, and alerts' answers, chosen as a script says.
#include <algorithm>
#include <cstdio>

#include "world/World.h"

namespace sim {

namespace {

std::string Quote(const std::string& s) {
  return "“" + s + "”";
}

// What the menu is called in the transcript: its title, else the title of the item it
// hangs from; none for the status menu and pop-up menus.
std::string MenuName(const NSMenu& menu) {
  if (!menu.title().empty()) return menu.title();
  if (menu.supermenuItem()) return menu.supermenuItem()->title();
  return "";
}

}  // namespace

void World::menuOpened(NSMenu& menu) {
  // Each item as it shows: its title with its check mark (✓ on, – mixed), a › when
  // it opens a submenu, greyed out; a separator as a line. Hidden items do not show.
  std::string items;
  for (const auto& item : menu.items()) {
    if (item->isHidden()) continue;
    std::string text;
    if (item->isSeparatorItem()) {
      text = "—";
    } else {
      text = Quote(item->title());
      if (item->state() == NSControlStateValueOn)
        text += " ✓";
      else if (item->state() != NSControlStateValueOff)
        text += " –";
      if (item->submenu()) text += " ›";
      if (!item->isEnabled()) text += " (disabled)";
    }
    items += (items.empty() ? "" : ", ") + text;
  }
  const std::string name = MenuName(menu);
  transcript.add("menu " + (name.empty() ? std::string() : Quote(name) + " ") +
                 "opened: " + (items.empty() ? std::string("(empty)") : items));
}

bool World::chooseMenuItem(NSMenu& menu, const std::vector<std::string>& path) {
  NSMenu* current = &menu;
  auto keep = menu.shared_from_this();
  std::string trail;
  for (std::size_t i = 0; i < path.size(); ++i) {
    current->willOpen();
    menuOpened(*current);
    auto item = current->itemWithTitle(path[i]);
    trail += (trail.empty() ? "" : " › ") + path[i];
    if (!item || item->isHidden()) {
      transcript.add("menu: no item “" + trail + "”");
      return false;
    }
    if (i + 1 < path.size()) {
      if (!item->submenu()) {
        transcript.add("menu: “" + trail + "” has no submenu");
        return false;
      }
      current = item->submenu().get();
      continue;
    }
    transcript.add("menu: chose “" + trail + "”");
    if (!item->perform()) {
      transcript.add("menu: “" + trail + "” did nothing");
      return false;
    }
    return true;
  }
  return false;
}

bool World::chooseStatusMenuItem(const std::vector<std::string>& path) {
  // A menu left open closes first: the choice is made in the menu opened afresh.
  program().openMenu.reset();
  program().openSubmenus.clear();
  const auto& items = program().statusItems;
  if (items.empty() || !items.front()->menu()) {
    transcript.add("menu: Mirelo has no status menu");
    return false;
  }
  return chooseMenuItem(*items.front()->menu(), path);
}

bool World::popUpMenu(NSMenu& menu, CGPoint location) {
  program().openMenu.reset();
  program().openSubmenus.clear();
  char buf[96];
  std::snprintf(buf, sizeof buf, "Mirelo popped up a menu at (%.0f, %.0f)", location.x, location.y);
  transcript.add(buf);
  auto& choices = program().menuChoices;
  if (choices.empty()) {
    menu.willOpen();
    menuOpened(menu);
    transcript.add("the menu was dismissed without a choice");
    return false;
  }
  auto path = choices.front();
  choices.pop_front();
  return chooseMenuItem(menu, path);
}

void World::queueMenuChoice(std::vector<std::string> path) {
  program().menuChoices.push_back(std::move(path));
}

void World::queueAlertAnswer(std::string title) {
  program().alertAnswers.push_back(std::move(title));
}

bool World::openStatusMenu(const std::vector<std::string>& submenus) {
  ProgramProcess& p = program();
  p.openMenu.reset();
  p.openSubmenus.clear();
  if (p.statusItems.empty() || !p.statusItems.front()->menu()) {
    transcript.add("menu: Mirelo has no status menu");
    return false;
  }
  auto menu = p.statusItems.front()->menu();
  NSMenu* current = menu.get();
  std::string trail;
  for (std::size_t i = 0;; ++i) {
    current->willOpen();
    menuOpened(*current);
    if (i == submenus.size()) break;
    auto item = current->itemWithTitle(submenus[i]);
    trail += (trail.empty() ? "" : " › ") + submenus[i];
    if (!item || item->isHidden()) {
      transcript.add("menu: no item “" + trail + "”; the menu closed");
      return false;
    }
    if (!item->submenu()) {
      transcript.add("menu: “" + trail + "” has no submenu; the menu closed");
      return false;
    }
    current = item->submenu().get();
  }
  p.openMenu = std::move(menu);
  p.openSubmenus = submenus;
  transcript.add("menu: left open" +
                 (trail.empty() ? std::string() : ", with “" + trail + "” open"));
  return true;
}

bool World::dismissMenu() {
  ProgramProcess& p = program();
  if (!p.openMenu) {
    transcript.add("menu: no menu is open to dismiss");
    return false;
  }
  p.openMenu.reset();
  p.openSubmenus.clear();
  transcript.add("the menu was dismissed without a choice");
  return true;
}

void World::holdAlerts(bool hold) {
  program().holdsAlerts = hold;
  transcript.add(hold ? "alerts are held open until answered"
                      : "alerts are answered at once again");
}

bool World::answerAlert(const std::string& title) {
  auto& held = program().heldAlerts;
  // The front-most one still waiting (one answered stays until its program moves on).
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    auto& alert = **it;
    if (alert.answer) continue;
    if (std::find(alert.buttons.begin(), alert.buttons.end(), title) == alert.buttons.end()) {
      transcript.add("alert “" + alert.message + "” has no button “" + title + "”");
      return false;
    }
    alert.answer = title;
    return true;
  }
  transcript.add("alert: no alert is open to answer “" + title + "”");
  return false;
}

}  // namespace sim

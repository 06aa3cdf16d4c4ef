// The program's menus as the user meets them: the status menu opened from the menu
// bar, pop-up menus, and alerts' answers, chosen as a script says.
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
  const auto& items = program().statusItems;
  if (items.empty() || !items.front()->menu()) {
    transcript.add("menu: Mirelo has no status menu");
    return false;
  }
  return chooseMenuItem(*items.front()->menu(), path);
}

bool World::popUpMenu(NSMenu& menu, CGPoint location) {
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

}  // namespace sim

/*
 * Resolves a bar's identifiers to item objects, searching template items, then items made earlier,
 * then asking the delegate.
 */
#include "platform/TouchBar.h"

#include <algorithm>

std::shared_ptr<NSTouchBarItem> NSTouchBar::itemForIdentifier(const std::string& identifier) {
  for (const auto& item : templateItems_)
    if (item && item->identifier() == identifier) return item;
  for (const auto& item : madeItems_)
    if (item->identifier() == identifier) return item;
  auto delegate = delegate_.lock();
  if (!delegate) return nullptr;
  auto item = delegate->touchBarMakeItemForIdentifier(*this, identifier);
  // Kept so later lookups return the same object; a null answer is not kept, so the delegate is
  // asked again.
  if (item) madeItems_.push_back(item);
  return item;
}

std::vector<std::shared_ptr<NSTouchBarItem>> NSTouchBar::items() {
  std::vector<std::shared_ptr<NSTouchBarItem>> out;
  for (const auto& id : identifiers_)
    if (auto item = itemForIdentifier(id)) out.push_back(item);
  return out;
}

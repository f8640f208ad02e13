// Fills some of the UI system's page slots for as long as a test lives (the program fills all
// three as it starts), and gives every slot back its maker of before afterwards.
#pragma once

#include "ui/system/ui_page_slot.h"

#include <initializer_list>
#include <utility>

class UiPageSlotsFilled {
public:
  using Filled = std::pair<UiPageSlot::Kind, UiPageSlot::Maker>;
  explicit UiPageSlotsFilled(std::initializer_list<Filled> slots) {
    for (int32_t kind = 0; kind < UiPageSlot::kKinds; ++kind) m_before[kind] = UiPageSlot::installedMaker(static_cast<UiPageSlot::Kind>(kind));
    for (const Filled& slot : slots) UiPageSlot::installMaker(slot.first, slot.second);
  }
  ~UiPageSlotsFilled() {
    for (int32_t kind = 0; kind < UiPageSlot::kKinds; ++kind) UiPageSlot::installMaker(static_cast<UiPageSlot::Kind>(kind), m_before[kind]);
  }
  UiPageSlotsFilled(const UiPageSlotsFilled&) = delete;
  UiPageSlotsFilled& operator=(const UiPageSlotsFilled&) = delete;

private:
  UiPageSlot::Maker m_before[UiPageSlot::kKinds] = {};
};

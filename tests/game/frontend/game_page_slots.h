// The UI system's three page slots filled as the program fills them, for as long as a test lives.
#pragma once

#include "frontend/menu_page_slot.h"
#include "game/ui/ui_page_slots.h"
#include "hud/osd_page_slot.h"
#include "overlays/overlay_page_slot.h"

class GamePageSlots : public UiPageSlotsFilled {
public:
  GamePageSlots()
      : UiPageSlotsFilled({{UiPageSlot::kMenu, &MenuPageSlot::make},
                           {UiPageSlot::kOverlays, &OverlayPageSlot::make},
                           {UiPageSlot::kHud, &OsdPageSlot::make}}) {}
};

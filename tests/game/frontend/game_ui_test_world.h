// The UI's small world with the game's overlay pages (from a pool of their own, all freed at the
// end) and the game's store services: the world the front end's pages, and the UI's tests that
// run over the overlays or the progression tables, are tested in.
#pragma once

#include "../ui/ui_test_world.h"

#include "overlays/overlay_page.h"
#include "overlays/overlay_page_manager.h"
#include "progression/tables/game_store_services.h"

class GameUiTestWorld : public UiTestWorld {
protected:
  GameUiTestWorld() { storeServices = &gameStoreServices; }
  void SetUp() override {
    UiTestWorld::SetUp();
    overlays.createOverlays();
  }
  void TearDown() override {
    overlays.destroyOverlays();
    EXPECT_EQ(overlayPool.liveBlocks(), 0u) << "every overlay freed";
    UiTestWorld::TearDown();
  }

  KtFailingPool overlayPool{KtMemorySystem::getDefault()};
  OverlayPageManager overlays{nullptr, nullptr, &overlayPool};
  GameStoreServices gameStoreServices;
};

// The marketing content's command processor over arbitrary URL texts, with commands enabled and a
// small store whose prices a discount may rewrite.
#include "base/core/memory/kt_memory_system.h"
#include "framework/analytics/kova_promo.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "platform/host/kt_main_queue.h"
#include "platform/host/kt_service_bridge.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {
// Passes the input bytes as one URL text to a promo content's command processor, then finishes the
// conversion and drains the main queue. The bridge, queue, hooks and content are made once and
// shared by later runs, while the value store is rebuilt each time. The shop hooks do nothing and
// report no second display.
class Hooks final : public KovaShopHooks {
public:
  void openShop(int32_t, int32_t, bool) override {}
  void requestPackPurchase(int32_t, int32_t) override {}
  void facebookLike() override {}
  bool isSecondDisplayConnected() const override { return false; }
};

void set(GameValueDatabase& values, const char* name, uint8_t code, const char* text) {
  (void)values.setValue(GameValueDatabase::hashName(name), code, text, GameValueDatabase::kDynamic);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<KtServiceBridge> bridge(KtServiceBridge::create("null"));
  static KtMainQueue queue;
  static Hooks hooks;
  // Runs once, on the first input. The standard bridge, queue and hooks are set before the content
  // is constructed, and all three are statics, so the pointers handed over stay valid between
  // runs.
  static KovaPromoContent* content = [] {
    KtServiceBridge::setStandard(bridge.get());
    KtMainQueue::setStandard(&queue);
    KovaPromoBridge::setShopHooks(&hooks);
    return new KovaPromoContent();
  }();
  // A new store for each input, so a price rewritten by one URL cannot change the next run. Mask 3
  // has bits 0 and 1 set, matching Pack_0 and Pack_1.
  GameValueDatabase values(&KtMemorySystem::getDefault(), nullptr);
  set(values, "store.list._Pack_instancebitmask0_", GameValueCode::kUnsigned, "3");
  set(values, "store.list.Pack_0._metadata_", GameValueCode::kString, "Gems60");
  set(values, "store.list.Pack_0.price", GameValueCode::kFloat, "60");
  set(values, "store.list.Pack_0.currency", GameValueCode::kInt, "1");
  set(values, "store.list.Pack_0.category", GameValueCode::kString, "Gems");
  set(values, "store.list.Pack_1._metadata_", GameValueCode::kString, "KartA");
  set(values, "store.list.Pack_1.category", GameValueCode::kString, "EquipmentKart");
  set(values, "store.__categories._Category_instancebitmask0_", GameValueCode::kUnsigned, "1");
  set(values, "store.__categories.Category_0._metadata_", GameValueCode::kString, "Gems");
  content->showContent(KovaPromoContent::placementName(1));
  bridge->lines.clear();
  // The input has no terminator, so it is copied into a string that adds one.
  const std::string url(reinterpret_cast<const char*>(data), size);
  content->commands().process(url.c_str());
  content->finishProcessingConversion(nullptr);
  (void)queue.drain();
  return 0;
}

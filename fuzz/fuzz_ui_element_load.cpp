// Element descriptions from a UI package: the root dictionary and each item of its "children"
// list load into elements under one root, which then lays out, resolves its animation items
// (clips whose channel kinds come from the asset id's bits), bounds, draws and unloads the tree.
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_box.h"
#include "base/value/kt_value_package.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_description.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_animation_player.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_simple_elements.h"
#include "ui/kt_ui_system.h"
#include "ui/kt_test_ui_services.h"  // from tests/

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {
// Every asset is a clip of up to four one-value channels; kinds 0 to 7, so some are refused.
struct BitClips final : KtIUIAnimationSource {
  uint8_t kinds[4] = {};
  uint8_t lengths[4] = {1, 1, 1, 1};
  const char* names[4] = {"g_FontTintColor", "g_loadFillControl", "FontTintColour", "other"};
  static void evaluate(void*, float time, KtUIChannelBuffer& buffer) {
    for (uint32_t i = 0; i < buffer.count; ++i) buffer.values[i] = {time, 0.5f, 2.0f, 1.0f};
  }
  bool resolve(uint64_t asset, KtUIResolvedClip& out) override {
    if ((asset & 1) == 0) return false;
    const uint32_t count = (asset >> 1) & 3;
    uint32_t named = 0;
    for (uint32_t i = 0; i < count; ++i) {
      kinds[i] = static_cast<uint8_t>((asset >> (3 + 3 * i)) & 7);
      named += kinds[i] == 4 ? 1 : 0;
    }
    out = {this, nullptr, evaluate, {count, kinds, lengths}, count, 0.0f, 1.0f, names, named};
    return true;
  }
  void release(KtUIResolvedClip&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  std::vector<uint8_t> image(data, data + size);
  KtValuePackage package;
  if (package.bind(image.data(), static_cast<uint32_t>(image.size())) != 0) return 0;
  KtTestUIServices services(&KtMemorySystem::getDefault());
  KtUISystem system(&services, &KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
  BitClips clips;
  system.setAnimationSource(&clips);
  services.system = &system;
  const KtUINodeRecord rootRecord(package.root());
  KtUIGenericElement root(&services);
  (void)root.load(rootRecord);
  std::vector<std::unique_ptr<KtUIGenericElement>> children;
  KtValuePackageSection list;
  if (rootRecord.openList("children", list) == 0)
    for (uint32_t i = 0; i < KtUINodeRecord::countOf(list) && i < 64; ++i) {
      KtUINodeRecord record;
      if (KtUINodeRecord::itemOf(list, i, record) != 0) continue;
      children.push_back(std::make_unique<KtUIGenericElement>(&services));
      // A refused child is unloaded and not attached, as the package reader does.
      if (children.back()->load(record) != 0 || !root.addChild(children.back().get(), services.getUIPool()))
        children.back()->unload();
    }
  root.propagatePass();
  (void)root.onLoaded();
  KtBox box{{FLT_MAX, FLT_MAX, FLT_MAX, 1}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, 1}};
  root.resolveAssets();
  for (auto& child : children) child->resolveAssets();
  system.getAnimationManager()->update(0.1f);
  root.playAnimation();
  system.getAnimationManager()->update(0.1f);
  (void)root.computeBounds(KtMatrix4(), box, 1);
  (void)root.hitTest(0.5f, 0.5f);
  const KtMatrix4 identity;
  KtUIResolutionRecord display;
  KtUIDrawContext context;
  context.parentMatrix = &identity;
  context.resolution = &display;
  root.draw(context);
  root.unload();
  children.clear();
  services.system = nullptr;
  return 0;
}

// UI animation packages ("UIXA" images): the sequence lists they describe are read, every
// sequence is started and stepped to its end (or a step limit) over a host with an element
// animation, and the list is released.
#include "base/core/memory/kt_memory_system.h"
#include "base/value/kt_value_package.h"
#include "ui/kt_ui_anim_sequence.h"
#include "ui/kt_ui_animation_player.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
struct Host final : KtIUIAnimHost {
  Host() : manager(&KtMemorySystem::getDefault()) { (void)manager.add(&player); }
  KtUIAnimationPlayer* getAnimation() override { return &player; }
  KtUIAnimationManager* getAnimationManager() override { return &manager; }
  void emitSignal(uint32_t hash) override { last = hash; }
  KtUIAnimationManager manager;
  KtUIAnimationPlayer player;
  uint32_t last = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  KtValuePackage package;
  if (package.bind(image.data(), static_cast<uint32_t>(image.size())) != 0) return 0;
  KtUIAnimSequenceList list;
  if (list.load(&KtMemorySystem::getDefault(), package) != 0) return 0;
  Host host;
  for (uint32_t s = 0; s < list.getCount(); ++s) {
    KtUIAnimSequenceList::startSequence(list, host, list.getSequence(s).id);
    for (int frame = 0; frame < 64 && host.sequenceIndex >= 0; ++frame) {
      host.manager.update(1.0f / 30.0f);
      (void)KtUIAnimSequenceList::step(list, host, 1.0f / 30.0f);
    }
  }
  list.release();
  return 0;
}

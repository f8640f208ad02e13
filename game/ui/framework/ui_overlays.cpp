// The overlays' stand-by, for a process without an overlay-page manager.
#include "ui/framework/ui_overlays.h"

namespace {
// Answers for a process with no overlays: nothing is active, and requests are dropped.
class StandBy final : public UiOverlays {
public:
  bool isScreenFadeActive() const override { return false; }
  float getFadeProgress() const override { return 1.0f; }
  void showBaseOverlays() override {}
  void showOverlay(int32_t) override {}
  void hideOverlay(int32_t) override {}
  void showBackingFade(int32_t) override {}
  void startRootIntro(int32_t) override {}
  // Because this is false, a page waiting for its root intro becomes active at its next update
  // instead of waiting forever.
  bool isRootIntroRunning() const override { return false; }
  const KtMatrix4* getRootIntroNode() const override { return nullptr; }
  void startRootOutro(int32_t) override {}
  bool isRootOutroRunning() const override { return false; }
  const KtMatrix4* getRootOutroNode() const override { return nullptr; }
  void showSelectedPerkCard(uint8_t) override {}

private:
  bool isOverlayActive(int32_t) const override { return false; }
  void cancelPopupKind(int32_t) override {}
};
} // namespace

// The result can change once an implementation is set, so ask again rather than keep the
// reference.
UiOverlays& UiOverlays::get() {
  if (s_current != nullptr) return *s_current;
  static StandBy standBy;
  return standBy;
}

// op_help: the speech-bubble hint of the tutorials: a localised, marked-up text in one of eight
// bubbles whose pointer tip sits on a point the caller owns (it may move that point every frame),
// with the marshal or a location flag in the centre. Its users show and hide it; it takes no input.
#pragma once

#include "overlays/overlay_page.h"
#include "ui/controls/ui_badge_controls.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

struct GameValueEntry;
struct KtVector4;

// One bubble ("CHTH"): the text, the marshal and the bubble itself.
class UiControlHelpTutorialHint : public UiControlComposite<3> {
public:
  UI_BADGE_IDENTITY(UiControlHelpTutorialHint, "CHTH")
  enum Child : int32_t { kText, kMarshal, kBubble };
  explicit UiControlHelpTutorialHint(KtIUIServices* provider, uint32_t typeCode = kTypeCode);
  void setShown(uint8_t shown) override;
  // The bubble on the layer, the marshal one above, the text two above (wrapping at 256).
  void setDrawLayer(int32_t layer) override;
  void setText(const char* text, bool localise) override;
};

class OP_Help : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kControls = 21;
  static constexpr int32_t kNoHint = 8;
  static constexpr uint32_t kTextCapacity = 1024;
  enum Control : int32_t {
    kContainer, kLeftPointer, kRightPointer, kCentreContainer, kCentreMarshal, kSpecialFlag, kSpecialFlagOverride,
    kSpecialFlagSparkles, kSpecialFlagRing, kBottomPointer, kBottomRightPointer, kBottomPointerLarge,
    kBottomPointerSmall, kUpContainer, kSmallContainer, kLeftPoint, kRightPoint, kCentrePoint, kBottomPoint,
    kBottomPointSmall, kTopPoint
  };
  OP_Help(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void setLayer(uint8_t layer);
  void setKeepFlag(uint8_t keep) { m_keep = keep; }
  // Localised, [b] and [/b] made the highlight and plain styles, and number (unless -1) in place
  // of the first bracketed placeholder; every bubble takes the result.
  void setHintText(const char* textKey, int32_t number);
  // The anchors stay the caller's and are read at every placing; null ones are skipped.
  void setAnchors(const KtVector4* anchorA, const KtVector4* anchorB, uint8_t screenSpace, int32_t style);
  // Centre mode 1: a location flag (-1 the daily event's, n that of track n's country); any other
  // mode the marshal.
  void setCentreDecoration(int32_t centreMode, int32_t flagIndex);
  // The chosen pointer tip onto the anchor point of each display present.
  void placeContainer();
  // The layout point the UI camera draws at an anchor on display 0 or 1. Anchors are node screen
  // positions (0..1, y down) with either flag: the mapping already holds the display's aspect.
  static void anchorPoint(float x, float y, int32_t display, float& outX, float& outY);

  const char* getHintText() const { return m_hintText.c_str(); }
  const char* getFlagName() const { return m_flagName.c_str(); }
  int32_t getStyle() const { return m_style; }
  uint8_t getKeepFlag() const { return m_keep; }

  void onUiInit() override;
  void loadTweakables() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  // The close cue whenever the hint is not idle (again during its fade-out), then the base.
  void transitionOff(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

private:
  void setBubblesText();
  void placeOnDisplay(int32_t display, const KtVector4& anchor);

  const KtVector4* m_anchorA = nullptr;
  const KtVector4* m_anchorB = nullptr;
  uint8_t m_screenSpace = 0;
  int32_t m_style = kNoHint;
  uint8_t m_keep = 1;
  uint8_t m_layer = 0;
  KtSharedString m_hintText;
  KtSharedString m_flagName;
  UiControl* m_controls[kControls] = {};
  const GameValueEntry* m_boxTransitionTime = nullptr;
};

// The scroll bar of a list: sizes and places its bar along the track from the list's item data
// through the clips of five named children, and turns a drag of the bar into scroll steps.
#pragma once

#include "base/math/kt_vector4.h"
#include "ui/kt_ui_control.h"

struct KtUINodeLink;
class KtUIList;

class KtUIXScrollBarNode : public KtUINodeBase {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("UISB");
  // nameIds of the five children whose clips the bar sets.
  static constexpr uint32_t kBarMove = 0x2898A9F0u, kBarScale1 = 0xBE855AB2u, kBarScale2 = 0xBE855AB3u,
                            kBgScale1 = 0x3C90C2C6u, kBgScale2 = 0x3C90C2C7u;

  explicit KtUIXScrollBarNode(KtIUIServices* provider) : KtUINodeBase(provider, kTypeCode) {}
  const char* getClassName() const override { return "UIXScrollBarNode"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // The base's, then the six sizes; bg_size is held to [bg_size_min, bg_size_max].
  [[nodiscard]] KtErrorCode loadProperties(const KtUINodeRecord& record) override;
  // The drag's scroll steps, the list found through the first wired signal, then the layout.
  void update(const KtUIFrameRecord& frame) override;
  // "Left Cursor Button" on the bar starts a drag, its release ends it.
  bool handleInput(const KtUIFrameRecord& frame) override;
  // Remembers the touch only when it hit the bar; focus stays where it is.
  void requestFocus(KtUIElementBase* element) override;

  float getBgSize() const { return m_bgSize; }
  float getBarSize() const { return m_barSize; }
  float getPerRowTravel() const { return m_perRowTravel; }
  // The bar's place along the track as a fraction of its clip (0 at the top).
  float getBarPosition() const { return m_barPosition; }
  bool isDragging() const { return m_dragging != 0; }
  KtUINodeBase* getList() const;

private:
  enum { kMove, kScale1, kScale2, kBgScale1Slot, kBgScale2Slot, kSetCount };
  KtUIElementBase* barElement() const;
  bool findSets();
  void layout(KtUINodeBase& list);
  void drag(KtUIList& list);
  // The screen position of the bar's origin, offset along y by dy; false without "camera0".
  bool projectBar(float dy, KtVector4& out) const;

  float m_bgSizeMin = 0;
  float m_bgSizeMax = 0;
  float m_bgSize = 0;
  float m_sbSizeMin = 0;
  float m_sbSizeMax = 0;
  float m_sbTransMax = 0;
  float m_perRowTravel = 1000.0f;
  float m_barSize = 0;
  float m_barPosition = 0;
  uint32_t m_positionCount = 0;
  uint8_t m_dragging = 0;
  KtVector4 m_dragOffset;
  KtVector4 m_cursorPos;
  KtUINodeLink* m_listLink = nullptr;
  KtUIElementSet* m_sets[kSetCount] = {};
};

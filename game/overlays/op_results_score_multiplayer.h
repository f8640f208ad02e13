// op_results_score_multiplayer: a title and four score rows with placeholder texts, and whether the
// player has tapped it. Only the overlay manager shows and hides it, by its index.
#pragma once

#include "overlays/overlay_page.h"
#include "ui/framework/ui_control.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

// One score row ("CRSP"): position, name, player number and time or score.
class UiResultsScorePill : public UiControl {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CRSP");
  static constexpr int32_t kChildren = 4;
  enum Child : int32_t { kPosition, kName, kPlayerId, kTimeScore };
  explicit UiResultsScorePill(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControl(provider, typeCode) {}
  const char* getClassName() const override { return "UiResultsScorePill"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  void registerChild(uint32_t id, UiControl* child) override;
  // The flag, passed on to every bound child.
  void setShown(uint8_t shown) override;

  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }
  // Formats the child's text into the row's own string and hands it over, localised.
  void setChildText(int32_t child, const char* format, unsigned value);
  void clearTexts();

private:
  UiControl* m_children[kChildren] = {};
  KtSharedString m_texts[kChildren];
};

class OP_ResultsScoreMultiplayer : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kPills = 4;
  enum Control : int32_t { kTitle, kPill0, kControls = kPill0 + kPills };

  OP_ResultsScoreMultiplayer(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void shutdown() override;
  // Registers the row's class with the UI module.
  void onUiInit() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  // The first tap or "Menu Select" while active, outside a network session, sets the flag.
  void preUpdate() override;

  bool wasTapped() const { return m_tapped; }

private:
  UiResultsScorePill* pill(int32_t n) const;

  UiControl* m_controls[kControls] = {};
  bool m_tapped = false;
};

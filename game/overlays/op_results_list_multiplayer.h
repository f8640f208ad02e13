// op_results_list_multiplayer: after a network race, the finishing order as up to eight pills
// (place, player number in its colour, head, name, time or score, points won); then the computer
// drivers leave and the players slide into their order by accumulated score, hold, and the list
// closes itself. It reads no input: every step runs on tweakable timers.
#pragma once

#include "overlays/overlay_page.h"
#include "ui/controls/ui_control_matrix.h"
#include "ui/kt_shared_string.h"

#include <cstdint>

class Entrant;
struct GameValueEntry;

// One row of the list ("CRLP"). It keeps the texts its children show, since controls keep the
// pointer they are given.
class UiResultsListPill : public UiControlMatrix {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("CRLP");
  static constexpr int32_t kChildren = 10;
  enum Child : int32_t {
    kTransitionAnim, kIdContainer, kPlayerId, kIdColour0, kIdColour1, kPosition, kImage, kName, kTimeScore, kPoints
  };
  enum Text : int32_t { kPositionText, kNameText, kPlayerText, kTimeScoreText, kPointsText, kPictureText, kTexts };
  explicit UiResultsListPill(KtIUIServices* provider, uint32_t typeCode = kTypeCode) : UiControlMatrix(provider, typeCode) {}
  const char* getClassName() const override { return "UiResultsListPill"; }
  uint32_t getTypeCode() const override { return kTypeCode; }
  // Binds the ten children by name; each takes the pill's page.
  void registerChild(uint32_t id, UiControl* child) override;
  // The flag only: the children are shown one by one as the pill is filled.
  void setShown(uint8_t shown) override { UiControl::setShown(shown); }
  void setAnimationFrame(float frame) override;
  // Unloaded: its texts go back to the UI's string heap while it is still there.
  void shutdown() override;

  UiControl* getChild(int32_t index) const { return index >= 0 && index < kChildren ? m_children[index] : nullptr; }
  KtSharedString& text(int32_t index) { return m_texts[index]; }
  // Gives every text back to the string heap.
  void clearTexts();

  Entrant* entrant = nullptr;  // the racer shown, null for an empty row

private:
  UiControl* m_children[kChildren] = {};
  KtSharedString m_texts[kTexts];
};

class OP_ResultsListMultiplayer : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr int32_t kPills = 8;
  enum Control : int32_t {
    kTransitionOut, kTransitionIn, kHeaderPosition, kHeaderDriver, kHeaderTimeScore, kHeaderPoints, kPill0,
    kLocation0 = kPill0 + kPills, kOffscreen = kLocation0 + kPills, kControls
  };
  enum SubState : int32_t { kPillsOn, kShowResults, kReorder, kShowFinal, kTransitionOff, kIdleState };

  OP_ResultsListMultiplayer(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  void shutdown() override;
  void loadTweakables() override;
  // Registers the pill's class with the UI module.
  void onUiInit() override;
  void activate(int32_t a, int32_t b) override;
  void deactivate(int32_t nextPage, uint8_t parameter) override;
  void update(float dt) override;

  // Fills pill n (0-7) from the race's result row n.
  void fillPill(int32_t n);
  int32_t getSubState() const { return m_subState; }
  // The pill's place in the final order (0 the top), -1 when it leaves the list.
  int32_t getNewPlace(int32_t n) const { return n >= 0 && n < kPills ? m_newPlace[n] : -1; }

private:
  enum Tweakable : int32_t { kTransition, kPillTransition, kPillStagger, kShowResultsTime, kReorderTime, kShowFinalTime, kTweakables };
  UiResultsListPill* pill(int32_t n) const;
  float tweakable(int32_t which) const;
  void enter(int32_t subState);
  void stepPillsOn();
  void stepReorder();
  void computeFinalPlaces();
  // The pill's matrix that puts it at t between its home node and the target node.
  void placePill(int32_t n, UiControl* target, float t);

  UiControl* m_controls[kControls] = {};
  int32_t m_subState = kIdleState;
  float m_timer = 0.0f;
  int32_t m_newPlace[kPills] = {-1, -1, -1, -1, -1, -1, -1, -1};
  Entrant* m_entrants[kPills] = {};  // each row's racer, whether or not the screen has its pill
  const GameValueEntry* m_tweakables[kTweakables] = {};
};

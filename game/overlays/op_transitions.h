// op_transitions: the shared root transitions that slide pages of transition kinds 2 to 4 in and
// out (horizontal, vertical, bounce); a page follows the matrix of the animated node until the
// animation stops. An intro and an outro can run at once.
#pragma once

#include "overlays/overlay_page.h"

#include <cstdint>

struct GameValueEntry;
struct KtMatrix4;

class OP_Transitions : public OverlayPage {
  OVERLAY_DECLARE_TYPE()

public:
  static constexpr uint32_t kControls = 12;
  OP_Transitions(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name);

  // A new start replaces the running one of the same direction. Kind 3 plays the vertical pair,
  // 4 the bounce pair, any other kind the horizontal one.
  void startIntro(int32_t kind);
  void startOutro(int32_t kind);
  bool isIntroRunning() const { return m_intro.running != 0; }
  bool isOutroRunning() const { return m_outro.running != 0; }
  // The current node's matrix on display 0; null without its control.
  const KtMatrix4* getIntroNode() const;
  const KtMatrix4* getOutroNode() const;
  float getIntroTime() const { return m_intro.time; }
  float getOutroTime() const { return m_outro.time; }

  void loadTweakables() override;
  void update(float dt) override;

private:
  // One direction: its flag, time, and the control indices of its animation and node.
  struct Run {
    uint8_t running = 0;
    float time = 0.0f;
    int32_t animation = 0;
    int32_t node = 1;
  };
  // The game values of a direction: start frame, end frame, speed.
  struct Values {
    const GameValueEntry* startFrame = nullptr;
    const GameValueEntry* endFrame = nullptr;
    const GameValueEntry* speed = nullptr;
  };
  void start(Run& run, const Values& values, int32_t animation, const char* direction);
  void step(Run& run, const Values& values, float dt, int32_t firstIdleControl, const char* direction);
  const KtMatrix4* nodeMatrix(const Run& run) const;

  Run m_intro;
  Run m_outro;
  Values m_introValues;
  Values m_outroValues;
  UiControl* m_controls[kControls] = {};
};

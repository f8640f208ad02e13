// "goals_bar": slides a goal pill in whenever one of the viewed player's goals makes progress or
// is achieved in the running race; up to three banners wait their turn.
#pragma once

#include "framework/message_system.h"
#include "hud/osd_control_parts.h"

class OsdControlGoalsBase : public OsdControlParts<2> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OGBC");
  static constexpr int32_t kQueue = 3;
  enum Child : int32_t { kAnim, kGoal };
  enum BannerState : int32_t { kIdle, kStarting, kSlidingIn, kHolding, kSlidingOut };
  // "osd.goals." values (frames at 60 per second for the two frames); a missing one reads 0.
  struct Tweaks {
    int32_t startFrame = 0;
    int32_t endFrame = 0;
    float animSpeed = 0.0f;
    float delayTime = 0.0f;
  };
  struct Entry {
    int32_t state = kIdle;
    int32_t slot = 0;
    bool award = false;
  };
  explicit OsdControlGoalsBase(KtIUIServices* provider);
  ~OsdControlGoalsBase() override;
  const char* getClassName() const override { return "OsdControlGoalsBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void loadTweakables() override;
  void onPageReset() override;
  void onPageUpdate(float dt) override;
  void onRaceFlowInitialise() override;
  void onRaceFlowUninitialise() override;
  void setShown(uint8_t shown) override { showFrom(kAnim, shown); }
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 2); }

  // "OSDAWARDGOAL" and "OSDUPDATEGOAL": entrant, goal slot (and a progress not read here).
  void onAwardGoal(MessageRecord* record);
  void onUpdateGoal(MessageRecord* record);
  // The first free entry takes the request; with all three taken it is dropped.
  void enqueue(int32_t slot, bool award);
  // Taken entries move forward over free ones, keeping their order.
  void compactQueue();
  int32_t getBannerState() const { return m_queue[0].state; }
  // What the progress bar reads as the goals bar's state: the banner's, so that it steps aside
  // while a banner slides in (2) or holds (3).
  int32_t getCycleState() const override { return getBannerState(); }
  // 1 while no banner is up, 0 while one is fully in.
  float getClearance() const { return m_clearance; }
  float getFrame() const { return m_frame; }
  const Entry& getEntry(int32_t index) const { return m_queue[index]; }
  // The goal slot the pill was last given (-1 none).
  int32_t getShownGoal() const { return m_shownGoal; }

  Tweaks tweaks;

private:
  void take(MessageRecord* record, bool award);
  float startFrame() const { return static_cast<float>(tweaks.startFrame) / 60.0f; }
  float endFrame() const { return static_cast<float>(tweaks.endFrame) / 60.0f; }

  Entry m_queue[kQueue];
  float m_hold = 0.0f;
  float m_frame = 0.0f;
  float m_clearance = 1.0f;
  int32_t m_shownGoal = -1;
  MessageDelegate m_award;
  MessageDelegate m_update;
};

// The AI manager's tests: a race of up to twelve karts described by hand (AIRaceView), a bus, an
// AI world and the manager over them.
#pragma once

#include "ai/ai_driver.h"
#include "ai/ai_hint_set.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_context.h"
#include "ai/ai_race_view.h"
#include "ai/ai_world_system.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/message_system.h"
#include "framework/race_flow_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Stands in for the race: queries are answered by copying from plain arrays that a test may edit
// between frames, and the calls that push results back are logged in applied and refreshed. The
// fixture below creates an AI world, then the manager over it, attaches this view and fills it
// with eight karts. A test then posts race messages on the bus, advances frames with run and reads
// the drivers back.
class AiTestRaceView : public AIRaceView {
public:
  static constexpr int32_t kKarts = 12;
  struct Kart {
    bool present = false;
    AIKartState state;
    std::vector<std::pair<int32_t, float>> hints;
    // The address identifies the kart, not the value. makeField overwrites karts in place, so a
    // pointer from kart() still matches after the field is rebuilt.
    int32_t token = 0;  // what events carry as the kart's pointer
  };

  bool getKartState(int32_t i, AIKartState& out) const override {
    if (i < 0 || i >= kKarts || !karts[i].present) return false;
    out = karts[i].state;
    return true;
  }
  // Sets the holder pointer alone; the slot's other fields stay as the caller left them. The
  // const_cast is needed because the slot takes a mutable pointer from a const view.
  bool fillKartSlot(int32_t i, AIWorldKartSlot& out) const override {
    if (i < 0 || i >= kKarts || !karts[i].present) return false;
    out.powerupHolder = const_cast<int32_t*>(&karts[i].token);
    return true;
  }
  // Clears first, so a kart without hints or an index out of range gives an empty set instead of
  // the caller's old hints.
  void getHints(int32_t i, AIHintSet& out) const override {
    out.clear();
    if (i >= 0 && i < kKarts)
      for (const auto& [hint, value] : karts[i].hints) out.set(hint, value);
  }
  // An absent kart is not found even by its own token, and null gives -1.
  int32_t findKartIndex(const void* kart) const override {
    for (int32_t i = 0; i < kKarts; ++i)
      if (karts[i].present && kart == &karts[i].token) return i;
    return -1;
  }
  int32_t findEntrantKartIndex(const void* entrant) const override { return findKartIndex(entrant); }
  void refreshClassParameters(int32_t i) override { refreshed.push_back(i); }
  AIRaceSettings getRaceSettings() const override { return race; }
  bool getLevelInputs(AILevelInputs& out) const override {
    if (!hasLevelInputs) return false;
    out = levelInputs;
    return true;
  }
  // Entries pile up over calls, and makeField does not empty the list.
  void applyLevel(int32_t i, float skill, float classBlend, int32_t starStart) override {
    applied.push_back({i, skill, classBlend, starStart});
  }
  struct Applied {
    int32_t kartIndex;
    float skill, classBlend;
    int32_t starStart;
  };

  // count karts: kart 0 a local player's (entrant 100), the others computer drivers (100 + i).
  void makeField(int32_t count) {
    // Covers all twelve slots, so a smaller field drops karts left from a larger one.
    for (int32_t i = 0; i < kKarts; ++i) {
      karts[i] = Kart{};
      karts[i].present = i < count;
      AIKartState& s = karts[i].state;
      s.hasEntrant = true;
      s.controlledByPlayer = i == 0;
      s.aiFlag = i != 0;
      s.entrantId = 100 + static_cast<uint32_t>(i);
      s.hasProgress = true;
      s.hasPowerupHolder = true;
    }
  }
  const void* kart(int32_t i) const { return &karts[i].token; }

  Kart karts[kKarts];
  AIRaceSettings race;
  bool hasLevelInputs = false;
  AILevelInputs levelInputs;
  std::vector<Applied> applied;
  std::vector<int32_t> refreshed;
};

class AiTestRace : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_EQ(world.create(heap(), heap()), 0);
    ASSERT_EQ(manager.create(heap(), heap(), &world), 0);
    manager.setRaceView(&view);
    view.makeField(8);
  }
  static KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }
  void post(const char* name) {
    MessageRecord record;
    bus.post(&record, name, sizeof(record));
  }
  void enter(int32_t startMode) {
    RaceFlowEnterMessage message;
    message.startMode = startMode;
    // The size is that of the whole message, not just the header, so that startMode counts as part
    // of what is posted.
    bus.post(&message.header, "RACE_FLOW_ENTER", sizeof(message));
  }
  // Initialised and entered with start mode 0, then started.
  void startRace() {
    post("RACE_FLOW_INITIALISE");
    enter(RaceFlowEnterMessage::kStartAtStart);
    post("RACE_FLOW_START");
  }
  void run(float seconds, float dt = 1.0f / 60.0f) {
    // The slack of 1e-4 keeps rounding in t from adding a frame: run(1.0f) makes 60 updates. A
    // failed update leaves only this helper, not the calling test.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) ASSERT_EQ(manager.update(dt), 0);
  }
  std::vector<int32_t> activeKarts() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < AIManagerSystem::kMaxDrivers; ++i)
      if (manager.isDriverActive(i)) out.push_back(i);
    return out;
  }
  AIDriver& driver(int32_t i) { return *manager.getDriver(i); }

  MessageSystem bus{heap()};
  // Declared before the manager that is given its address, so it is destroyed after it.
  AIWorldSystem world{heap()};
  AIManagerSystem manager{heap()};
  AiTestRaceView view;
};

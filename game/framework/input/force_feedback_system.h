// Vibration: patterns of two motor curves (low, high) read from game values, mixed per device
// slot into two motor levels each frame and handed to the input side.
#pragma once

#include "base/containers/kt_vector.h"
#include "framework/game_subsystem.h"
#include "framework/input/force_feedback_input.h"
#include "logic/input/kt_input_control_id.h"

#include <cstdint>

class GameValueCollection;
struct GameValueEntry;
class KtIAllocPool;

// One motor's curve over pattern time.
class ForceFeedbackChannel {
public:
  ForceFeedbackChannel() = default;
  ForceFeedbackChannel(const GameValueEntry* curve, const GameValueEntry* duration, const GameValueEntry* loop)
      : m_curve(curve), m_duration(duration), m_loop(loop) {}
  virtual ~ForceFeedbackChannel() = default;

  virtual float evaluate(float t) const;
  // Never for a looping channel; else once t is past the duration (at it, not yet).
  virtual bool isFinished(float t) const;
  bool isLooping() const;
  float getDuration() const;

private:
  const GameValueEntry* m_curve = nullptr;
  const GameValueEntry* m_duration = nullptr;
  const GameValueEntry* m_loop = nullptr;
};

class ForceFeedbackPattern {
public:
  ForceFeedbackPattern(KtIAllocPool* pool, const ForceFeedbackChannel& low, const ForceFeedbackChannel& high)
      : m_pool(pool), m_channels{low, high} {}
  virtual ~ForceFeedbackPattern() = default;

  // Both channels finished.
  virtual bool isFinished(float t) const;
  // 0 with the channel's value written, 2 for a channel other than 0 or 1.
  [[nodiscard]] virtual KtErrorCode getChannelValue(uint32_t channel, float& out, float t) const;
  virtual const ForceFeedbackChannel* getChannel(uint32_t index) const;
  KtIAllocPool* getPool() const { return m_pool; }

private:
  KtIAllocPool* m_pool;
  ForceFeedbackChannel m_channels[2];
};

class ForceFeedbackSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kSlots = 5;
  static constexpr uint32_t kEffectsPerSlot = 6;

  ForceFeedbackSystem();
  ~ForceFeedbackSystem() override;

  // Before initialise; the stand-in that records levels otherwise. pool null: the default heap.
  void setInput(ForceFeedbackInput* input) { m_input = input; }
  void setPool(KtIAllocPool* pool) { m_pool = pool; }

  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Makes the patterns of a "force_feedback" collection; 12 (patterns kept) when one cannot be stored.
  [[nodiscard]] KtErrorCode loadPatterns(GameValueCollection& collection);
  ForceFeedbackPattern* findPattern(const char* name) const;
  // Nothing is started in this configuration.
  void startEffect(uint32_t player, ForceFeedbackPattern* pattern, uint32_t flag);
  void stopEffect(uint32_t slot, const ForceFeedbackPattern* pattern);
  void setPlayerFlag(uint32_t inputPlayer, uint8_t flag);
  void pause() { m_paused = 1; }
  void resume() { m_paused = 0; }
  bool isPaused() const { return m_paused != 0; }
  void refreshAssignments();
  void onAssignmentChanged(int32_t eventKind, const KtInputControlId& id);

  const KtInputControlId& getDeviceSlot(uint32_t slot) const { return m_slots[slot < kSlots ? slot : 0]; }
  uint32_t getPatternCount() const { return m_patterns != nullptr ? m_patterns->count() : 0; }
  ForceFeedbackInputStandIn& getStandInInput() { return m_standIn; }

private:
  struct ActiveEffect {
    const ForceFeedbackPattern* pattern;
    float gain;
    float timeScale;
    float time;
  };
  struct NamedPattern {
    uint32_t hash;
    const char* name;
    ForceFeedbackPattern* pattern;
  };
  void releasePatterns();

  KtIAllocPool* m_pool = nullptr;
  ForceFeedbackInput* m_input = nullptr;
  ForceFeedbackInputStandIn m_standIn;
  KtInputControlId m_slots[kSlots];
  KtVector<NamedPattern>* m_patterns = nullptr;
  KtVector<ActiveEffect>* m_effects[kSlots] = {};
  uint8_t m_playerFlags[kSlots] = {};
  uint8_t m_paused = 0;
  bool m_listening = false;
};

// Element animation players, the manager that advances them each UI update with a speed ramp
// and parks settled ones, and the tables through which named channels reach shader constants.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIAllocPool;

// What a clip evaluates into: one vec4 per binding slot, and a pointer per slot that is null
// where the clip has no channel for it.
struct KtUIChannelBuffer {
  uint32_t count = 0;
  KtVector4* values = nullptr;
  const KtVector4** pointers = nullptr;
};

// The channels of the bound clip in walk order: kind (1 rotation, 2 scale, 3 translation,
// 4 named parameter) and how many buffer values each covers.
struct KtUIChannelList {
  uint32_t count = 0;
  const uint8_t* kinds = nullptr;
  const uint8_t* lengths = nullptr;
};

// Fills the buffer for a clip at a time (the clip's binding evaluation).
using KtUIClipEvaluator = void (*)(void* clip, float time, KtUIChannelBuffer& buffer);

// An animation-clip asset as an element's slot plays it, bound for one target by the host.
struct KtUIResolvedClip {
  void* clip = nullptr;  // what evaluate reads; null: not resolved
  void* binding = nullptr;  // the source's own, handed back at release
  KtUIClipEvaluator evaluate = nullptr;
  KtUIChannelList channels;
  uint32_t valueCount = 0;  // vec4 values one evaluation fills
  float start = 0.0f;       // the clip's time range
  float end = 0.0f;
  const char* const* parameterNames = nullptr;  // one per named-parameter channel, in order
  uint32_t parameterCount = 0;
};

// Where elements find the clips of their animation items: the animation area lives above the
// UI's, so its host installs one on the UI system.
class KtIUIAnimationSource {
public:
  virtual ~KtIUIAnimationSource() = default;
  // False when the asset is absent or no animation clip: the slot stays unresolved.
  virtual bool resolve(uint64_t asset, KtUIResolvedClip& out) = 0;
  virtual void release(KtUIResolvedClip& clip) = 0;
};

// A named parameter channel of an element and the value the player last wrote to it.
struct KtUIAnimationParameter {
  const char* name = nullptr;
  uint32_t hash = 0;
  uint32_t reserved = 0;
  KtVector4 value;
};

class KtUIAnimationPlayer {
public:
  static constexpr float kRamp = 7.5f;  // speed units per second toward the direction

  // 5 and a log line for a channel kind the walk cannot consume (it would misread every
  // channel after it): the player keeps no clip.
  [[nodiscard]] KtErrorCode setClip(void* clip, KtUIClipEvaluator evaluate, const KtUIChannelList& channels,
                                    KtUIChannelBuffer* buffer);
  void setParameters(KtUIAnimationParameter* parameters, uint32_t count) {
    m_parameters = parameters;
    m_parameterCount = count;
  }
  void setTime(float t) { m_time = t; }
  void setEndTime(float t) { m_endTime = t; }
  void setLoopStart(float t) { m_loopStart = t; }
  void setLooping(bool looping) { m_looping = looping; }
  float getTime() const { return m_time; }
  float getEndTime() const { return m_endTime; }
  float getSpeed() const { return m_speed; }
  int32_t getDirection() const { return m_direction; }
  bool isMoving() const { return m_direction != 0; }
  bool isIdle() const { return m_idle; }
  bool hasChanged() const { return m_changed; }
  int32_t getListIndex() const { return m_listIndex; }
  const KtVector4& getTranslation() const { return m_translation; }
  const KtVector4& getRotation() const { return m_rotation; }
  const KtVector4& getScale() const { return m_scale; }

  // One frame: ramps the speed, moves the time toward the end (or loops), and evaluates the
  // clip when the time moved.
  void advance(float dt);

private:
  friend class KtUIAnimationManager;
  void evaluate();

  int32_t m_listIndex = -1;
  void* m_clip = nullptr;
  KtUIClipEvaluator m_evaluate = nullptr;
  KtUIChannelList m_channels;
  KtUIChannelBuffer* m_buffer = nullptr;
  int32_t m_direction = 0;
  float m_speed = 0.0f;
  float m_time = 0.0f;
  float m_loopStart = 0.0f;
  float m_endTime = 0.0f;
  float m_lastTime = -1.0f;
  bool m_changed = false;
  bool m_idle = false;
  bool m_looping = false;
  KtVector4 m_translation{0, 0, 0, 0};
  KtVector4 m_rotation{0, 0, 0, 1};
  KtVector4 m_scale{1, 1, 1, 0};
  KtUIAnimationParameter* m_parameters = nullptr;
  uint32_t m_parameterCount = 0;
};

// Where named channels land in a destination record (a colour set, a text's shader state).
class KtUIAnimatedParameterTable {
public:
  struct Entry {
    const char* name;
    uint32_t hash;
    uint32_t kind;    // 0 packed bytes, 1 one float, 2 four floats, 3 four floats at most 1.0
    uint32_t offset;  // bytes into the destination; 0xFFFFFFFF writes nothing
  };
  // The text shader state's entries, or the element colour set's.
  static KtUIAnimatedParameterTable text();
  static KtUIAnimatedParameterTable element();
  // The first entry with the hash; null when none.
  const Entry* find(uint32_t hash) const;
  static void write(const Entry& entry, void* destination, const KtVector4& value);

private:
  static constexpr uint32_t kMaxEntries = 11;
  Entry m_entries[kMaxEntries] = {};
  uint32_t m_count = 0;
};

class KtUIAnimationManager {
public:
  static constexpr uint32_t kCapacity = 3000;

  // A list that cannot be had keeps capacity 0 (12 reported).
  explicit KtUIAnimationManager(KtIAllocPool* allocator);
  ~KtUIAnimationManager();
  KtUIAnimationManager(const KtUIAnimationManager&) = delete;
  KtUIAnimationManager& operator=(const KtUIAnimationManager&) = delete;

  // 12 and a log line when the active list is full: the player would never be advanced.
  [[nodiscard]] KtErrorCode add(KtUIAnimationPlayer* player);
  void remove(KtUIAnimationPlayer* player);
  // Back to the active list, re-evaluated, heading toward its end time.
  void start(KtUIAnimationPlayer* player);
  // Advances every active player; one that did not change moves to the idle list.
  void update(float dt);
  uint32_t getActiveCount() const { return m_active.count; }
  uint32_t getIdleCount() const { return m_idle.count; }
  const KtUIAnimatedParameterTable& getTextParameters() const { return m_textParameters; }
  const KtUIAnimatedParameterTable& getElementParameters() const { return m_elementParameters; }

private:
  struct List {
    KtUIAnimationPlayer** players = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    bool append(KtUIAnimationPlayer* player);
    void swapRemove(uint32_t index);
  };
  KtIAllocPool* m_allocator;
  List m_active;
  List m_idle;
  KtUIAnimatedParameterTable m_textParameters = KtUIAnimatedParameterTable::text();
  KtUIAnimatedParameterTable m_elementParameters = KtUIAnimatedParameterTable::element();
};

// Animation curves: channels of sorted keys read from a value package and evaluated at a time
// into the output slots a binding assigns; five interpolator kinds on one base; text tracks.
#pragma once

#include "base/core/kt_error.h"
#include "logic/animation/kt_anim_name.h"

#include <cstdint>

class KtAnimBinding;
class KtIAllocPool;
class KtValuePackage;
struct KtValuePackageSection;

// The key block a package's "keyptr" and "timesptr" offsets point into.
struct KtAnimDataBlock {
  const uint8_t* base = nullptr;
  uint32_t size = 0;
};

// Four values and a weight per slot; evaluation writes weight 1 for every slot a channel wrote.
struct KtAnimCurveOutput {
  uint32_t slotCount = 0;
  float* values = nullptr;
  float* weights = nullptr;
};

struct KtAnimChannel {
  KtAnimName name;
  uint32_t semantic = 0;
  uint32_t component = 0;  // one-component kinds: the lane written
  uint32_t keyCount = 0;
  const float* times = nullptr;  // ascending
  const void* keys = nullptr;
};

class KtAnimCurve {
public:
  enum Kind : uint32_t { kLinearFloat = 0, kLinearVector4, kSlerpQuaternion, kBezierFloat, kBezierVector4, kKindCount };

  virtual ~KtAnimCurve();
  KtAnimCurve(const KtAnimCurve&) = delete;
  KtAnimCurve& operator=(const KtAnimCurve&) = delete;

  // The class of an "interpolator" value from pool; null for a kind outside 0 to 4 (22) or
  // when the pool refuses (12).
  static KtAnimCurve* create(uint32_t interpolator, KtIAllocPool* pool);
  static void destroy(KtAnimCurve* curve, KtIAllocPool* pool);

  // Reads "mintime", "maxtime" and the "channels" list from root; the keys stay in data. A
  // failing lookup does not stop the read: the code of the last one is returned. Keys and times
  // outside data, misaligned, or times not ascending: 22 with a log line.
  [[nodiscard]] KtErrorCode load(const KtValuePackage& package, const KtValuePackageSection& root,
                                 const KtAnimDataBlock& data);
  // Writes every channel that binding gives a slot, at time t.
  virtual void evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const = 0;
  void getTimeRange(float& min, float& max) const {
    min = m_minTime;
    max = m_maxTime;
  }
  uint32_t getChannelCount() const { return m_channelCount; }
  const KtAnimName& getChannelName(uint32_t index) const { return m_channels[index].name; }
  uint32_t getChannelSemantic(uint32_t index) const { return m_channels[index].semantic; }
  const KtAnimChannel& getChannel(uint32_t index) const { return m_channels[index]; }
  Kind getKind() const { return m_kind; }
  // Bytes of one key of this kind.
  static uint32_t keySize(Kind kind);
  // Releases the names and the channel block.
  void unload();

  // Real roots of coefficients[0] + [1] v + [2] v^2 + [3] v^3 (Cardano; an exactly zero cubic
  // coefficient solves the quadratic). The count, 0 to 3.
  static uint32_t solveCubic(const float coefficients[4], float roots[3]);
  // The lane a one-component channel writes: the letter after the last "[".
  static uint32_t componentOf(const char* name);

protected:
  KtAnimCurve(Kind kind, KtIAllocPool* pool) : m_kind(kind), m_pool(pool) {}

  Kind m_kind;
  KtIAllocPool* m_pool;
  uint32_t m_channelCount = 0;
  KtAnimChannel* m_channels = nullptr;
  float m_minTime = 0.0f;
  float m_maxTime = 0.0f;

private:
  [[nodiscard]] KtErrorCode checkChannel(const KtAnimChannel& channel, const KtAnimDataBlock& data,
                                         uint32_t keyptr, uint32_t timesptr) const;
};

class KtAnimCurveLinearFloat final : public KtAnimCurve {
public:
  explicit KtAnimCurveLinearFloat(KtIAllocPool* pool) : KtAnimCurve(kLinearFloat, pool) {}
  void evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const override;
};

class KtAnimCurveLinearVector4 final : public KtAnimCurve {
public:
  explicit KtAnimCurveLinearVector4(KtIAllocPool* pool) : KtAnimCurve(kLinearVector4, pool) {}
  void evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const override;
};

class KtAnimCurveSlerpQuaternion final : public KtAnimCurve {
public:
  explicit KtAnimCurveSlerpQuaternion(KtIAllocPool* pool) : KtAnimCurve(kSlerpQuaternion, pool) {}
  void evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const override;
};

class KtAnimCurveBezierFloat final : public KtAnimCurve {
public:
  explicit KtAnimCurveBezierFloat(KtIAllocPool* pool) : KtAnimCurve(kBezierFloat, pool) {}
  void evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const override;
};

class KtAnimCurveBezierVector4 final : public KtAnimCurve {
public:
  explicit KtAnimCurveBezierVector4(KtIAllocPool* pool) : KtAnimCurve(kBezierVector4, pool) {}
  void evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const override;
};

// Text keys over time, one channel list like a curve's; the string-data asset holds one.
class KtAnimTextTrack {
public:
  struct Channel {
    uint32_t keyCount = 0;
    float* times = nullptr;
    char** texts = nullptr;
  };

  explicit KtAnimTextTrack(KtIAllocPool* pool) : m_pool(pool) {}
  virtual ~KtAnimTextTrack();
  KtAnimTextTrack(const KtAnimTextTrack&) = delete;
  KtAnimTextTrack& operator=(const KtAnimTextTrack&) = delete;

  // Copies every channel's times and texts; each text run entry is a u32 length then that many
  // characters. Runs or times outside data and times not ascending: 22 with a log line.
  [[nodiscard]] KtErrorCode load(const KtValuePackage& package, const KtValuePackageSection& root,
                                 const KtAnimDataBlock& data);
  uint32_t getChannelCount() const { return m_channelCount; }
  const Channel& getChannel(uint32_t index) const { return m_channels[index]; }

private:
  void release();
  [[nodiscard]] KtErrorCode loadChannel(Channel& channel, uint32_t keyCount, uint32_t keyptr, uint32_t timesptr,
                                        const KtAnimDataBlock& data);

  KtIAllocPool* m_pool;
  uint32_t m_channelCount = 0;
  Channel* m_channels = nullptr;
};

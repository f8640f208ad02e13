// Curve loading from packages, the five interpolators, the cubic solver and text tracks.
#include "logic/animation/kt_anim_curve.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "kt_anim_package.h"
#include "logic/animation/kt_anim_binding.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {
// The most channels either loader accepts, so a damaged count is refused before it sizes an
// allocation.
constexpr uint32_t kMaxChannels = 0xFFFF;
constexpr float kZero = 5e-4f;

bool nearZero(float v) { return v > -kZero && v < kZero; }

// lo with times[lo] < t <= times[lo + 1]; before the first key 0, after the last the last segment.
uint32_t findSegment(const float* times, uint32_t count, float t) {
  uint32_t lo = 0, hi = count - 1;
  if (!(t > times[0])) return 0;
  if (t > times[hi]) return count - 2;
  while (hi - lo > 1) {
    const uint32_t mid = (lo + hi) / 2;
    if (times[mid] < t)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// The segment's parameter, clamped to 0..1.
float segmentParameter(const float* times, uint32_t lo, float t) {
  // The divisor can't be zero because checkChannel refuses key times that don't strictly ascend.
  // The clamp holds the first key's value before the track and the last key's after it.
  float u = (t - times[lo]) / (times[lo + 1] - times[lo]);
  return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
}

// The polynomial sine the slerp weights use.
float polySin(float x) {
  const float x2 = x * x;
  return x * (1.0f + x2 * (-0.16666657f + x2 * (0.008332208f + x2 * -0.00019516895f)));
}

// One one-component Bezier key: value, in value, in time, out value, out time.
struct BezierKey {
  float value, inValue, inTime, outValue, outTime;
};

// Time and value are two cubics over the same parameter v. The time cubic is solved for the v at
// which it reaches t, then the value cubic is evaluated at that v.
float evaluateBezier(const BezierKey& k0, const BezierKey& k1, float t0, float t1, float t, float u) {
  const float p0x = t0, p1x = k0.outTime, p2x = k1.inTime, p3x = t1;
  const float p0y = k0.value, p1y = k0.outValue, p2y = k1.inValue, p3y = k1.value;
  const float a = p3x - 3.0f * p2x + 3.0f * p1x - p0x;
  const float b = 3.0f * (p2x - 2.0f * p1x + p0x);
  const float c = 3.0f * (p1x - p0x);
  float v = u;
  // With a and b near zero, time runs evenly along the segment and v equals u: times 0 and 3 with
  // handles at 1 and 2 give a = 0 and b = 0. At u = 0 or 1, which includes times outside the keys,
  // v is already known and no root is sought.
  if (!((nearZero(a) && nearZero(b / 3.0f)) || u == 0.0f || u == 1.0f)) {
    // Constant term first, as solveCubic expects; subtracting t turns "time equals t" into a
    // search for zeros.
    const float coefficients[4] = {p0x - t, c, b, a};
    float roots[3];
    const uint32_t n = KtAnimCurve::solveCubic(coefficients, roots);
    // Stands when no root lies in 0..1, so the segment's end value is used. If several roots
    // qualify, the last one solveCubic lists wins.
    v = 1.0f;
    for (uint32_t i = 0; i < n; ++i)
      if (roots[i] >= 0.0f && roots[i] <= 1.0f) v = roots[i];
  }
  const float ay = p3y - 3.0f * p2y + 3.0f * p1y - p0y;
  const float by = 3.0f * (p2y - 2.0f * p1y + p0y);
  const float cy = 3.0f * (p1y - p0y);
  // Horner form of the value cubic; v = 0 gives the first key's value exactly.
  return p0y + v * (cy + v * (by + v * ay));
}

// Walks the bound channels: one key written as it is, else the segment handed to interpolate.
template <class Interpolate, class WriteKey>
void forEachBound(const KtAnimChannel* channels, uint32_t count, const KtAnimBinding* binding, float t,
                  KtAnimCurveOutput& out, Interpolate interpolate, WriteKey writeKey) {
  if (binding == nullptr) return;
  // held in locals: without strict aliasing every float store would reload them
  const int32_t* slots = binding->getSlots();
  // The binding and the curve may disagree on the number of channels, so only indices present in
  // both are visited.
  const uint32_t n = binding->getSlotCount() < count ? binding->getSlotCount() : count;
  float* const outValues = out.values;
  float* const outWeights = out.weights;
  const uint32_t slotCount = out.slotCount;
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t s = slots[i];
    // A negative slot marks a channel that drives nothing, and the upper bound keeps writes within
    // the output's arrays.
    if (s < 0 || static_cast<uint32_t>(s) >= slotCount) continue;
    const KtAnimChannel& ch = channels[i];
    const uint32_t keyCount = ch.keyCount;
    // The weight is set before the key count is looked at, so a bound channel without keys still
    // marks its slot while the slot's values stay as they were.
    outWeights[s] = 1.0f;
    if (keyCount == 0) continue;
    // Each slot holds four floats. One-component channels write only their own, so several of them
    // can fill one slot together.
    float* values = outValues + 4 * s;
    if (keyCount == 1) {
      writeKey(ch, values, 0);
      continue;
    }
    const float* times = ch.times;
    const uint32_t lo = findSegment(times, keyCount, t);
    interpolate(ch, values, lo, segmentParameter(times, lo, t));
  }
}
} // namespace

KtAnimCurve::~KtAnimCurve() { unload(); }

// Returns null with the last error set, both for an unknown interpolator and when the pool has no
// room. The curve has to go back through destroy with the same pool.
KtAnimCurve* KtAnimCurve::create(uint32_t interpolator, KtIAllocPool* pool) {
  KtAnimCurve* curve = nullptr;
  switch (interpolator) {
    case kLinearFloat: curve = ktPoolNew<KtAnimCurveLinearFloat>(pool, pool); break;
    case kLinearVector4: curve = ktPoolNew<KtAnimCurveLinearVector4>(pool, pool); break;
    case kSlerpQuaternion: curve = ktPoolNew<KtAnimCurveSlerpQuaternion>(pool, pool); break;
    case kBezierFloat: curve = ktPoolNew<KtAnimCurveBezierFloat>(pool, pool); break;
    case kBezierVector4: curve = ktPoolNew<KtAnimCurveBezierVector4>(pool, pool); break;
    default: KtError::setLast(KT_FAIL(KtErr::kInvalid, "animation curve: interpolator %u is no kind", interpolator)); return nullptr;
  }
  if (curve == nullptr) KtError::setLast(KtErr::kNoMemory);
  return curve;
}

void KtAnimCurve::destroy(KtAnimCurve* curve, KtIAllocPool* pool) {
  if (curve != nullptr) ktPoolDelete(pool, curve);
}

uint32_t KtAnimCurve::keySize(Kind kind) {
  // Bytes per key, indexed by Kind, so the order must match the enumerators: one float, four
  // floats, four floats, one BezierKey of five floats, four BezierKeys. The strides in the
  // evaluate methods rely on the same sizes.
  static const uint32_t sizes[kKindCount] = {4, 16, 16, 20, 80};
  return kind < kKindCount ? sizes[kind] : 0;
}

uint32_t KtAnimCurve::componentOf(const char* name) {
  // The last bracket decides, so "translate[y]" gives 1. A name without a bracket, or with any
  // other letter after it, gives 0; the character read after the bracket is at worst the
  // terminator.
  const char* bracket = name != nullptr ? std::strrchr(name, '[') : nullptr;
  if (bracket == nullptr) return 0;
  switch (bracket[1]) {
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    default: return 0;
  }
}

void KtAnimCurve::unload() {
  // The channels were built by placement new in raw pool memory, so their destructors must be run
  // by hand before the block is freed. Their times and keys aren't freed, because they point into
  // the data block passed to load, which must therefore outlive the loaded curve.
  for (uint32_t i = 0; i < m_channelCount; ++i) m_channels[i].~KtAnimChannel();
  if (m_channels != nullptr) ktPoolFree(m_pool, m_channels);
  m_channels = nullptr;
  m_channelCount = 0;
}

KtErrorCode KtAnimCurve::checkChannel(const KtAnimChannel& ch, const KtAnimDataBlock& data, uint32_t keyptr,
                                      uint32_t timesptr) const {
  // Widened to 64 bits before multiplying: 0x40000000 keys of 4 bytes would wrap to 0 in 32 bits
  // and pass the size check below.
  const uint64_t keyBytes = static_cast<uint64_t>(ch.keyCount) * keySize(m_kind);
  const uint64_t timeBytes = static_cast<uint64_t>(ch.keyCount) * 4;
  KT_FAIL_IF(keyptr % 4 != 0 || timesptr % 4 != 0, KtErr::kInvalid,
             "animation curve: channel %s: keys at %u or times at %u not on a word", ch.name.text(), keyptr, timesptr);
  KT_FAIL_IF(keyptr + keyBytes > data.size || timesptr + timeBytes > data.size || (data.base == nullptr && ch.keyCount != 0),
             KtErr::kInvalid, "animation curve: channel %s: %u keys do not fit the %u-byte data block", ch.name.text(),
             ch.keyCount, data.size);
  // Must follow the range check, which proves that the times can be read. The negated comparison
  // refuses equal times and NaN as well as descending ones, which findSegment and segmentParameter
  // depend on.
  for (uint32_t k = 1; k < ch.keyCount; ++k)
    KT_FAIL_IF(!(ch.times[k - 1] < ch.times[k]), KtErr::kInvalid,
               "animation curve: channel %s: key times not ascending at key %u", ch.name.text(), k);
  return 0;
}

// Carries on past a bad field or channel and returns the last error met, so a non-zero result can
// still leave a curve whose good channels evaluate. Only too many channels or a failed allocation
// ends it early.
KtErrorCode KtAnimCurve::load(const KtValuePackage& package, const KtValuePackageSection& root,
                              const KtAnimDataBlock& data) {
  unload();
  KtErrorCode last = 0;
  // Records a failure and hands the code back, so a call can be tested and remembered in one
  // expression.
  auto keep = [&last](KtErrorCode code) {
    if (code != 0) last = code;
    return code;
  };
  KtValuePackageSection list;
  uint32_t count = 0;
  if (keep(KtAnimPackage::openList(package, root, "channels", list)) == 0) count = KtValuePackage::getCount(list);
  (void)keep(KtAnimPackage::readWord(package, root, "mintime", &m_minTime));
  (void)keep(KtAnimPackage::readWord(package, root, "maxtime", &m_maxTime));
  KT_FAIL_IF(count > kMaxChannels, KtErr::kInvalid, "animation curve: %u channels", count);
  if (count != 0) {
    m_channels = static_cast<KtAnimChannel*>(m_pool->allocateAligned(count * sizeof(KtAnimChannel), 16));
    KT_FAIL_IF(m_channels == nullptr, KtErr::kNoMemory, "animation curve: no room for %u channels", count);
    for (uint32_t i = 0; i < count; ++i) new (m_channels + i) KtAnimChannel();
    // Set only after every channel is constructed, since unload destroys this many.
    m_channelCount = count;
  }
  const bool oneComponent = m_kind == kLinearFloat || m_kind == kBezierFloat;
  for (uint32_t i = 0; i < count; ++i) {
    KtAnimChannel& ch = m_channels[i];
    KtValuePackageSection dict;
    if (keep(KtAnimPackage::openItemDict(package, list, i, dict)) != 0) continue;
    // Cleared because componentOf reads it below even when reading the name fails.
    char name[256] = {};
    if (keep(KtAnimPackage::readText(package, dict, "name", name, sizeof(name))) == 0) ch.name = KtAnimName(name);
    uint32_t keyptr = 0, timesptr = 0;
    (void)keep(KtAnimPackage::readWord(package, dict, "semantic", &ch.semantic));
    const bool counted = keep(KtAnimPackage::readWord(package, dict, "keycount", &ch.keyCount)) == 0;
    const bool placed = keep(KtAnimPackage::readWord(package, dict, "keyptr", &keyptr)) == 0 &&
                        keep(KtAnimPackage::readWord(package, dict, "timesptr", &timesptr)) == 0;
    // Only the one-component kinds write through component; the four-component kinds fill the
    // whole slot.
    if (oneComponent) ch.component = componentOf(name);
    if (!counted || !placed) {
      ch.keyCount = 0;  // nothing to read without both offsets
      continue;
    }
    // bounds first: times are read by the ascending check
    const uint64_t timeBytes = static_cast<uint64_t>(ch.keyCount) * 4;
    if (timesptr % 4 == 0 && keyptr % 4 == 0 && data.base != nullptr && timesptr + timeBytes <= data.size) {
      // The pointers are set before checkChannel because it reads the times through them. If that
      // check fails they are cleared again below, along with the count, so no evaluator follows
      // them.
      ch.times = reinterpret_cast<const float*>(data.base + timesptr);
      ch.keys = data.base + keyptr;
    }
    if (KtErrorCode code = checkChannel(ch, data, keyptr, timesptr)) {
      ch.keyCount = 0;
      ch.times = nullptr;
      ch.keys = nullptr;
      last = code;
    }
  }
  return last != 0 ? KtError::setLast(last) : 0;
}

// Takes the coefficients from the constant term up, writes the real roots to the front of roots
// and returns how many there are, 0 to 3. The order of the roots isn't sorted.
uint32_t KtAnimCurve::solveCubic(const float coefficients[4], float roots[3]) {
  const float d = coefficients[0], c = coefficients[1], b = coefficients[2], a = coefficients[3];
  if (a == 0.0f) {
    // the quadratic b v^2 + c v + d (linear when b is 0 too)
    if (b == 0.0f) {
      if (c == 0.0f) return 0;
      roots[0] = -d / c;
      return 1;
    }
    // For v^2 - 3v + 2 this is 9 - 8 = 1, giving the roots 1 and 2. When it is zero both formulas
    // agree and only one root is counted.
    const float disc = c * c - 4.0f * b * d;
    if (disc < 0.0f) return 0;
    const float s = std::sqrt(disc);
    roots[0] = (-c - s) / (2.0f * b);
    roots[1] = (-c + s) / (2.0f * b);
    return disc == 0.0f ? 1 : 2;
  }
  // Dividing by a and substituting v = y - B / 3 removes the square term and leaves y^3 + 3py + 2q
  // = 0. The sign of p^3 + q^2 then tells the cases apart: negative for three distinct real roots,
  // zero for a repeated one, positive for a single one.
  const float B = b / a, C = c / a, D = d / a;
  const float p = (C - B * B / 3.0f) / 3.0f;
  const float q = (D + 2.0f * B * B * B / 27.0f - B * C / 3.0f) / 2.0f;
  const float disc = p * p * p + q * q;
  // zero is judged against the terms' own size: a fixed 5e-4 takes three distinct roots in
  // 0..1 (where Bezier parameters lie) for a double root
  const float scale = std::fabs(p * p * p) + q * q;
  uint32_t n = 0;
  // The comparison includes equality so that p = q = 0, where both sides are zero, lands here as a
  // triple root.
  if (std::fabs(disc) <= 1e-5f * scale) {
    if (std::fabs(q) <= 1e-6f * (1.0f + std::fabs(B * B * B))) {
      roots[n++] = 0.0f;
    } else {
      // A single and a double root: v^3 - 3v + 2 has p = -1 and q = 1, so h = -1 and the roots are
      // -2 and 1.
      const float h = std::cbrt(-q);
      roots[n++] = 2.0f * h;
      roots[n++] = -h;
    }
  } else if (disc < 0.0f) {
    // Three real roots by the cosine form. A negative disc forces p below zero, so both square
    // roots are real. For -2v^3 + 3v^2 - 0.5, p = -0.25 and q = 0, which gives 0.866, 0 and -0.866
    // and, after the shift by 0.5, 1.366, 0.5 and -0.366; evaluateBezier would take 0.5.
    float ratio = -q / std::sqrt(-p * p * p);
    // Rounding can push the ratio just past 1 or -1, where acos would return NaN.
    ratio = ratio < -1.0f ? -1.0f : (ratio > 1.0f ? 1.0f : ratio);
    const float phi = std::acos(ratio) / 3.0f;
    const float m = std::sqrt(-p);
    constexpr float kThird = 1.04719755f;  // pi / 3
    roots[n++] = 2.0f * m * std::cos(phi);
    roots[n++] = -2.0f * m * std::cos(phi + kThird);
    roots[n++] = -2.0f * m * std::cos(phi - kThird);
  } else {
    const float s = std::sqrt(disc);
    // Cardano's formula for the one real root: v^3 + 3v - 4 has p = 1 and q = -2, so s is about
    // 2.236 and the root is 1.618 - 0.618 = 1.
    roots[n++] = std::cbrt(s - q) - std::cbrt(s + q);
  }
  // Undoes the substitution, turning each y back into v.
  for (uint32_t i = 0; i < n; ++i) roots[i] -= B / 3.0f;
  return n;
}

void KtAnimCurveLinearFloat::evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const {
  forEachBound(
      m_channels, m_channelCount, binding, t, output,
      [](const KtAnimChannel& ch, float* v, uint32_t lo, float u) {
        const float* k = static_cast<const float*>(ch.keys);
        v[ch.component] = k[lo] * (1.0f - u) + k[lo + 1] * u;
      },
      [](const KtAnimChannel& ch, float* v, uint32_t i) { v[ch.component] = static_cast<const float*>(ch.keys)[i]; });
}

namespace {
void writeKey4(const KtAnimChannel& ch, float* v, uint32_t i) {
  std::memcpy(v, static_cast<const float*>(ch.keys) + 4 * i, 16);
}
} // namespace

void KtAnimCurveLinearVector4::evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const {
  forEachBound(
      m_channels, m_channelCount, binding, t, output,
      [](const KtAnimChannel& ch, float* v, uint32_t lo, float u) {
        const float* k = static_cast<const float*>(ch.keys) + 4 * lo;
        const float a0 = k[0], a1 = k[1], a2 = k[2], a3 = k[3], b0 = k[4], b1 = k[5], b2 = k[6], b3 = k[7];
        const float r = 1.0f - u;
        v[0] = a0 * r + b0 * u;
        v[1] = a1 * r + b1 * u;
        v[2] = a2 * r + b2 * u;
        v[3] = a3 * r + b3 * u;
      },
      writeKey4);
}

void KtAnimCurveSlerpQuaternion::evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const {
  forEachBound(
      m_channels, m_channelCount, binding, t, output,
      [](const KtAnimChannel& ch, float* v, uint32_t lo, float u) {
        const float* k = static_cast<const float*>(ch.keys) + 4 * lo;
        const float a0 = k[0], a1 = k[1], a2 = k[2], a3 = k[3], b0 = k[4], b1 = k[5], b2 = k[6], b3 = k[7];
        const float d = a0 * b0 + a1 * b1 + a2 * b2 + a3 * b3;
        float w0 = 1.0f - u, w1 = u;
        // Nearly equal quaternions keep the plain linear weights, since the sine in the divisor
        // below would approach zero. The result isn't normalised afterwards in either case.
        if (d < 0.999f) {
          // q1 is not negated for a negative dot: the data keeps its quaternions on one side
          const float theta = std::acos(d < -1.0f ? -1.0f : d);
          const float inv = 1.0f / polySin(theta);
          // At d = 0.5 theta is about 1.047, so halfway along both weights are about 0.5 / 0.866 =
          // 0.577.
          w0 = polySin((1.0f - u) * theta) * inv;
          w1 = polySin(u * theta) * inv;
        }
        v[0] = w0 * a0 + w1 * b0;
        v[1] = w0 * a1 + w1 * b1;
        v[2] = w0 * a2 + w1 * b2;
        v[3] = w0 * a3 + w1 * b3;
      },
      writeKey4);
}

void KtAnimCurveBezierFloat::evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const {
  forEachBound(
      m_channels, m_channelCount, binding, t, output,
      [t](const KtAnimChannel& ch, float* v, uint32_t lo, float u) {
        BezierKey k0, k1;
        std::memcpy(&k0, static_cast<const uint8_t*>(ch.keys) + 20 * lo, 20);
        std::memcpy(&k1, static_cast<const uint8_t*>(ch.keys) + 20 * (lo + 1), 20);
        // Gets the unclamped t as well as u, because the time cubic is solved against real time.
        v[ch.component] = evaluateBezier(k0, k1, ch.times[lo], ch.times[lo + 1], t, u);
      },
      [](const KtAnimChannel& ch, float* v, uint32_t i) {
        std::memcpy(&v[ch.component], static_cast<const uint8_t*>(ch.keys) + 20 * i, 4);
      });
}

void KtAnimCurveBezierVector4::evaluate(const KtAnimBinding* binding, float t, KtAnimCurveOutput& output) const {
  forEachBound(
      m_channels, m_channelCount, binding, t, output,
      [t](const KtAnimChannel& ch, float* v, uint32_t lo, float u) {
        // Every component has its own handles in time, so each solves its own cubic. Component 2
        // of key 3 starts at 80 * 3 + 20 * 2 = 280 bytes.
        for (uint32_t c = 0; c < 4; ++c) {
          BezierKey k0, k1;
          std::memcpy(&k0, static_cast<const uint8_t*>(ch.keys) + 80 * lo + 20 * c, 20);
          std::memcpy(&k1, static_cast<const uint8_t*>(ch.keys) + 80 * (lo + 1) + 20 * c, 20);
          v[c] = evaluateBezier(k0, k1, ch.times[lo], ch.times[lo + 1], t, u);
        }
      },
      [](const KtAnimChannel& ch, float* v, uint32_t i) {
        // The value is the first field of each BezierKey, so four bytes from its start are enough.
        for (uint32_t c = 0; c < 4; ++c) std::memcpy(&v[c], static_cast<const uint8_t*>(ch.keys) + 80 * i + 20 * c, 4);
      });
}

KtAnimTextTrack::~KtAnimTextTrack() { release(); }

void KtAnimTextTrack::release() {
  for (uint32_t i = 0; i < m_channelCount; ++i) {
    Channel& ch = m_channels[i];
    // Copes with a partly loaded channel: loadChannel may stop with the list missing or with some
    // of its entries still null.
    for (uint32_t k = 0; ch.texts != nullptr && k < ch.keyCount; ++k)
      if (ch.texts[k] != nullptr) ktPoolFree(m_pool, ch.texts[k]);
    if (ch.texts != nullptr) ktPoolFree(m_pool, ch.texts);
    if (ch.times != nullptr) ktPoolFree(m_pool, ch.times);
  }
  if (m_channels != nullptr) ktPoolFree(m_pool, m_channels);
  m_channels = nullptr;
  m_channelCount = 0;
}

// Copies times and texts into pool memory, so unlike a curve the track doesn't point into the data
// block after loading. On failure it leaves what it has allocated in the channel for release to
// free.
KtErrorCode KtAnimTextTrack::loadChannel(Channel& ch, uint32_t keyCount, uint32_t keyptr, uint32_t timesptr,
                                         const KtAnimDataBlock& data) {
  KT_FAIL_IF(data.base == nullptr && keyCount != 0, KtErr::kInvalid, "animation text track: %u keys without data",
             keyCount);
  KT_FAIL_IF(timesptr % 4 != 0 || timesptr + static_cast<uint64_t>(keyCount) * 4 > data.size, KtErr::kInvalid,
             "animation text track: %u times at %u outside the %u-byte data block", keyCount, timesptr, data.size);
  // each key takes at least its length word: a count the run cannot hold is refused unsized
  KT_FAIL_IF(keyptr + static_cast<uint64_t>(keyCount) * 4 > data.size, KtErr::kInvalid,
             "animation text track: %u texts at %u outside the %u-byte data block", keyCount, keyptr, data.size);
  if (keyCount == 0) return 0;
  ch.times = static_cast<float*>(m_pool->allocateAligned(keyCount * 4, 16));
  ch.texts = static_cast<char**>(m_pool->allocateAligned(keyCount * sizeof(char*), 16));
  KT_FAIL_IF(ch.times == nullptr || ch.texts == nullptr, KtErr::kNoMemory, "animation text track: no room for %u keys",
             keyCount);
  // The entries are nulled before keyCount is set, so release never frees an uninitialised pointer
  // if a later step fails.
  std::memset(ch.texts, 0, keyCount * sizeof(char*));
  ch.keyCount = keyCount;
  std::memcpy(ch.times, data.base + timesptr, keyCount * 4);
  for (uint32_t k = 1; k < keyCount; ++k)
    KT_FAIL_IF(!(ch.times[k - 1] < ch.times[k]), KtErr::kInvalid,
               "animation text track: key times not ascending at key %u", k);
  // Texts are packed one after another, each a length word followed by that many bytes. From 100,
  // lengths 5 and 3 put the texts at 104 and 113 and end at 116. The position is 64-bit so that
  // adding a length can't wrap.
  uint64_t at = keyptr;
  for (uint32_t k = 0; k < keyCount; ++k) {
    uint32_t length = 0;
    KT_FAIL_IF(at + 4 > data.size, KtErr::kInvalid, "animation text track: text %u starts past the data block", k);
    // Copied rather than read through a pointer, because a text of odd length leaves the next
    // length word unaligned.
    std::memcpy(&length, data.base + at, 4);
    at += 4;
    KT_FAIL_IF(at + length > data.size, KtErr::kInvalid, "animation text track: text %u of %u bytes passes the end", k,
               length);
    // One byte more for the terminator, which the stored text doesn't need to have. The check
    // above limits length to what is left of the block, so the addition can't overflow.
    ch.texts[k] = static_cast<char*>(m_pool->allocateAligned(length + 1, 4));
    KT_FAIL_IF(ch.texts[k] == nullptr, KtErr::kNoMemory, "animation text track: no room for text %u", k);
    std::memcpy(ch.texts[k], data.base + at, length);
    ch.texts[k][length] = 0;
    at += length;
  }
  return 0;
}

KtErrorCode KtAnimTextTrack::load(const KtValuePackage& package, const KtValuePackageSection& root,
                                  const KtAnimDataBlock& data) {
  release();
  KtErrorCode last = 0;
  KtValuePackageSection list;
  // Without the list there is nothing else to read, so this returns at once, whereas the curve
  // loader goes on to its time range.
  if (KtErrorCode code = KtAnimPackage::openList(package, root, "channels", list)) return KtError::setLast(code);
  const uint32_t count = KtValuePackage::getCount(list);
  KT_FAIL_IF(count > kMaxChannels, KtErr::kInvalid, "animation text track: %u channels", count);
  if (count == 0) return 0;
  m_channels = static_cast<Channel*>(m_pool->allocateAligned(count * sizeof(Channel), 16));
  KT_FAIL_IF(m_channels == nullptr, KtErr::kNoMemory, "animation text track: no room for %u channels", count);
  for (uint32_t i = 0; i < count; ++i) new (m_channels + i) Channel();
  m_channelCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    KtValuePackageSection dict;
    uint32_t keyCount = 0, keyptr = 0, timesptr = 0;
    char name[256];
    KtErrorCode code = KtAnimPackage::openItemDict(package, list, i, dict);
    if (code == 0) {
      // the name is read, not kept
      if (KtErrorCode c = KtAnimPackage::readText(package, dict, "name", name, sizeof(name))) last = c;
      code = KtAnimPackage::readWord(package, dict, "keycount", &keyCount);
      if (code == 0) code = KtAnimPackage::readWord(package, dict, "keyptr", &keyptr);
      if (code == 0) code = KtAnimPackage::readWord(package, dict, "timesptr", &timesptr);
    }
    // Runs only when the count and both offsets were read. A channel that fails is noted and the
    // next one is still tried.
    if (code == 0) code = loadChannel(m_channels[i], keyCount, keyptr, timesptr, data);
    if (code != 0) last = code;
  }
  return last != 0 ? KtError::setLast(last) : 0;
}

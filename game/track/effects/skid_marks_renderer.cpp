// Skid-mark strips and blob slots: ageing, opening, point laying and the per-camera choice.
#include "track/effects/skid_marks_renderer.h"

#include "base/math/kt_math.h"
#include "ui/utils/utils.h"

#include <cmath>
#include <cstring>

namespace {
// Keeps a fixed set of skid-mark strips and blob slots, and decides which of them a camera sees
// and how faint they are. A strip is taken with allocateStrip, grown by addStripPoint and aged by
// age until it empties and can be reused. For drawing, takeSnapshot copies the live strips first,
// and prepareStrip then culls and fades those copies. Blobs are stored by slot and pass through
// prepareBlob in place.
constexpr float kLift = 0.03f;         // the mark floats this far above the surface
constexpr float kWidth = SkidMarksRenderer::kStripWidth;
constexpr float kSlide = 0.5f;         // the newest point slides until this far from its predecessor
constexpr float kEndFade = 0.3f;       // both ends fade in over this length
constexpr float kStripFadeStart = 100.0f;
constexpr float kStripFadeRange = 50.0f;
constexpr float kBlobFadeStart = 100.0f;
constexpr float kBlobFadeRange = 25.0f;
constexpr float kMinStripFade = 0.0001f;

float distance(const KtVector4& a, const KtVector4& b) { return Utils::length(Utils::sub(a, b)); }

// Inside all six planes by more than -radius.
bool sphereInside(const SkidMarkCamera& camera, const KtVector4& sphere) {
  // The plane normals must have unit length, or the result could not be compared with the radius.
  // A sphere that only touches a plane from outside is rejected.
  for (const KtVector4& p : camera.planes)
    if (p.x * sphere.x + p.y * sphere.y + p.z * sphere.z + p.w <= -sphere.w) return false;
  return true;
}

// Distance from the camera to the sphere's surface, negative when the camera is inside; the fades
// clamp that to full strength.
float beyond(const SkidMarkCamera& camera, const KtVector4& sphere) {
  return distance(camera.position, sphere) - sphere.w;
}

// Leaves pointCount alone. Age 0 also protects the strip from being taken by allocateStrip until
// time has passed.
void resetStrip(SkidMarkStrip& strip, uint32_t skidType) {
  strip.skidType = skidType;
  strip.age = 0.0f;
  strip.alphaFade.x = 1.0f;
}

// The sphere encloses the box around both edges: a flat box of 4 by 3 has a diagonal of 5 and so a
// radius of 2.5. It needs at least one point.
void updateBounds(SkidMarkStrip& strip) {
  KtVector4 lo = strip.points[0][0];
  KtVector4 hi = lo;
  for (uint32_t i = 0; i < strip.pointCount; ++i)
    for (const KtVector4& e : strip.points[i]) {
      lo = {std::fmin(lo.x, e.x), std::fmin(lo.y, e.y), std::fmin(lo.z, e.z), 0.0f};
      hi = {std::fmax(hi.x, e.x), std::fmax(hi.y, e.y), std::fmax(hi.z, e.z), 0.0f};
    }
  const KtVector4 centre = Utils::scale(Utils::add(lo, hi), 0.5f);
  strip.bounds = {centre.x, centre.y, centre.z, 0.5f * distance(hi, lo)};
}

// Both ends fade in over their first and last 0.3 units of length.
void updateAlpha(SkidMarkStrip& strip) {
  // The alpha is kept in w of each pair's second point. With points at lengths 0, 0.15, 0.6 and
  // 0.75, the forward pass gives 0, 0.5, 1 and 0, and the backward pass lowers the third to 0.5.
  const uint32_t n = strip.pointCount;
  if (n < 2) return;
  float along[SkidMarkStrip::kMaxPoints] = {};
  for (uint32_t i = 1; i < n; ++i) along[i] = along[i - 1] + distance(strip.points[i][0], strip.points[i - 1][0]);
  strip.points[0][1].w = 0.0f;
  for (uint32_t i = 1; i < n; ++i) strip.points[i][1].w = KtMath::clamp01(along[i] / kEndFade);
  strip.points[n - 1][1].w = 0.0f;
  for (uint32_t i = n - 1; i-- > 0;)
    strip.points[i][1].w = std::fmin(strip.points[i][1].w, KtMath::clamp01((along[n - 1] - along[i]) / kEndFade));
}
} // namespace

SkidMarksRenderer::SkidMarksRenderer() {
  for (uint32_t i = 0; i < kBlobSlots; ++i) blobs[i].slot = i;
}

// m_typeCount is not changed here, and findSkidType and takeSnapshot look only at types below it.
// Clearing the name first keeps it terminated when a long one is cut.
void SkidMarksRenderer::setSkidType(uint32_t index, const char* name, uint64_t material) {
  if (index >= kMaxSkidTypes) return;
  SkidType& type = m_types[index];
  type.material = material;
  std::memset(type.name, 0, sizeof(type.name));
  if (name != nullptr) std::strncpy(type.name, name, sizeof(type.name) - 1);
}

int32_t SkidMarksRenderer::findSkidType(const char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t i = 0; i < m_typeCount; ++i)
    if (std::strcmp(m_types[i].name, name) == 0) return static_cast<int32_t>(i);
  return -1;
}

// An expired strip is freed by dropping its points. With lifetime 10 and fadeTime 2, age 9 gives a
// fade of 0.5; with fadeTime 0 the expiry test catches the strip before the division.
void SkidMarksRenderer::age(float dt) {
  const float fadeStart = lifetime - fadeTime;
  for (SkidMarkStrip& strip : strips) {
    if (strip.pointCount == 0) continue;
    strip.age += dt;
    if (strip.age >= lifetime)
      strip.pointCount = 0;
    else if (strip.age >= fadeStart)
      strip.alphaFade.x = (lifetime - strip.age) / fadeTime;
  }
}

void SkidMarksRenderer::clearAll() {
  for (SkidMarkStrip& strip : strips) strip.pointCount = 0;
}

// Takes the first empty strip, else the oldest, and returns it without points. It still counts as
// empty until a point is laid, so lay one before allocating again.
int32_t SkidMarksRenderer::allocateStrip(uint32_t skidType) {
  int32_t oldest = -1;
  for (uint32_t i = 0; i < kStrips; ++i) {
    if (strips[i].pointCount == 0) {
      resetStrip(strips[i], skidType);
      return static_cast<int32_t>(i);
    }
    if (oldest < 0 || strips[i].age > strips[oldest].age) oldest = static_cast<int32_t>(i);
  }
  // A strip that has not aged yet is still being laid: none may be taken.
  if (strips[oldest].age <= 0.0f) return -1;
  resetStrip(strips[oldest], skidType);
  strips[oldest].pointCount = 0;
  return oldest;
}

uint32_t SkidMarksRenderer::addStripPoint(int32_t index, const KtVector4& position, const KtVector4& normal,
                                          const KtVector4& direction, float side) {
  SkidMarkStrip& strip = strips[index];
  if (strip.pointCount == SkidMarkStrip::kMaxPoints) {
    // The oldest pair is dropped to make room. The others keep their w, so the running length
    // along the mark does not jump.
    std::memmove(&strip.points[0], &strip.points[1], sizeof(strip.points[0]) * (SkidMarkStrip::kMaxPoints - 1));
    strip.pointCount = SkidMarkStrip::kMaxPoints - 1;
  }
  uint32_t at = strip.pointCount;
  // Points at 0 and 0.3 followed by one at 0.6 become 0 and 0.6, because the 0.3 gap was still
  // short. The next one at 0.9 is appended, since 0.6 exceeds 0.5.
  if (at >= 2 && distance(strip.points[at - 1][0], strip.points[at - 2][0]) <= kSlide) --at;
  KtVector4 a = Utils::add(position, Utils::scale(normal, kLift));
  // w of the first edge holds the length so far in strip widths, continued from the pair before.
  a.w = at == 0 ? 0.0f : strip.points[at - 1][0].w + distance(a, strip.points[at - 1][0]) / kWidth;
  KtVector4 b = Utils::add(a, Utils::scale(direction, side * kWidth));
  b.w = 0.0f;
  strip.points[at][0] = a;
  strip.points[at][1] = b;
  strip.pointCount = at + 1;
  updateBounds(strip);
  updateAlpha(strip);
  return strip.pointCount;
}

// The slot starts invisible, so prepareBlob skips it until a record that is visible has been
// stored.
uint16_t SkidMarksRenderer::allocateBlobSlot() {
  for (uint32_t i = 0; i < kBlobSlots; ++i)
    if (blobs[i].freeFlag != 0) {
      blobs[i].freeFlag = 0;
      blobs[i].visible = 0;
      return static_cast<uint16_t>(i);
    }
  return kNoBlobSlot;
}

void SkidMarksRenderer::freeBlobSlot(uint32_t slot) {
  if (slot < kBlobSlots) blobs[slot].freeFlag = 1;
}

void SkidMarksRenderer::storeBlob(const AOBlobRecord& record) {
  if (record.slot >= kBlobSlots) return;
  blobs[record.slot] = record;
  // The copied record brings its own freeFlag; clearing it keeps the slot taken.
  blobs[record.slot].freeFlag = 0;
}

// Copies are made so that fading for a camera leaves the live strips unchanged. Kept strips are
// packed at the front, so an index here is not a strip index.
uint32_t SkidMarksRenderer::takeSnapshot() {
  uint32_t n = 0;
  for (const SkidMarkStrip& strip : strips) {
    if (strip.pointCount < 2 || strip.skidType >= m_typeCount || m_types[strip.skidType].material == 0) continue;
    snapshot[n++] = strip;
  }
  return n;
}

// The first jobs take one extra item each. If kJobs were 4, a count of 10 would split into 3, 3, 2
// and 2, starting at 0, 3, 6 and 8.
void SkidMarksRenderer::jobRange(uint32_t count, uint32_t job, uint32_t& first, uint32_t& n) {
  const uint32_t base = count / kJobs;
  const uint32_t extra = count % kJobs;
  n = base + (job < extra ? 1 : 0);
  first = job * base + (job < extra ? job : extra);
}

bool SkidMarksRenderer::prepareStrip(uint32_t index, const SkidMarkCamera& camera) {
  SkidMarkStrip& strip = snapshot[index];
  if (!sphereInside(camera, strip.bounds)) return false;
  // A strip whose surface is 125 away gets 1 - 25 / 50 = 0.5; from 150 on it gets 0 and is
  // skipped.
  const float f = 1.0f - KtMath::clamp01((beyond(camera, strip.bounds) - kStripFadeStart) / kStripFadeRange);
  if (f < kMinStripFade) return false;
  strip.alphaFade.x *= f;
  return true;
}

// Zero means there is nothing to draw for this slot. At a distance of 110 the blob keeps 1 - 10 /
// 25 = 0.6 of its strength, and from 125 on it is dropped.
uint64_t SkidMarksRenderer::prepareBlob(uint32_t slot, const SkidMarkCamera& camera) {
  if (slot >= kBlobSlots) return 0;
  AOBlobRecord& blob = blobs[slot];
  if (blob.freeFlag != 0 || blob.visible == 0 || !sphereInside(camera, blob.bounds)) return 0;
  const float d = beyond(camera, blob.bounds);
  if (d >= kBlobFadeStart + kBlobFadeRange) return 0;
  // The faded value stays in the slot until its owner posts again.
  blob.mapping.w *= 1.0f - KtMath::clamp01((d - kBlobFadeStart) / kBlobFadeRange);
  return m_blobMaterials[blob.materialSelector == 1 ? 1 : 0];
}

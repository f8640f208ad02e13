// Ribbon templates from game values, their sampled tables and their change detection.
#include "track/effects/ribbon_template.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_collection.h"
#include "gamevalues/game_value_curve.h"
#include "gamevalues/game_value_database.h"
#include "track/effects/effect_values.h"

#include <cmath>
#include <cstring>

namespace {
using EffectValues::valueOf;
int32_t integerOf(const GameValueEntry* entry) { return EffectValues::integer(entry); }
const char* textOf(const GameValueEntry* entry) { return EffectValues::text(entry); }

float sampleCurve(const GameValueEntry* entry, float t) {
  const GameValueControlCurve* curve = GameValueCurve::getControlPoints(valueOf(entry));
  return curve != nullptr ? GameValueCurve::sample(*curve, t) : 1.0f;  // no curve: full alpha and width
}

// Entry i stands for t = i / n, the spacing sample uses. With n = 4, t = 0.375 gives at = 1.5,
// halfway between entries 1 and 2. From the last entry on the value stays constant, and an empty
// table gives 0.
float lerpTable(const KtVector<float>& table, float t) {
  const uint32_t n = table.count();
  if (n == 0) return 0.0f;
  const float at = t * static_cast<float>(n);
  // Converting a negative float to unsigned is undefined, hence the test first.
  const uint32_t i = at <= 0.0f ? 0 : static_cast<uint32_t>(at);
  if (i + 1 >= n) return table[n - 1];
  const float f = at - static_cast<float>(i);
  return table[i] + (table[i + 1] - table[i]) * f;
}
} // namespace

RibbonTemplate::RibbonTemplate(KtIAllocPool* pool)
    : m_alpha(pool), m_width(pool), m_alphaControls(pool), m_widthControls(pool) {}

// The fields keep pointers to entries, not values, so later reads through number and flag ask the
// entry again; only the curves are sampled into tables here.
KtErrorCode RibbonTemplate::read(GameValueCollection& instance) {
  name = instance.getField("_metadata_");
  cpCount = instance.getField("cp_count");
  exDetail = instance.getField("ex_detail");
  matName = instance.getField("mat_name");
  alpha = instance.getField("alpha");
  widthCurve = instance.getField("width_curve");
  orientation = instance.getField("orientation");
  widthScale = instance.getField("width_scale");
  widthOffset = instance.getField("width_offset");
  camAxis = instance.getField("cam_axis");
  cyVol = instance.getField("cy_vol");
  cyDetail = instance.getField("cy_detail");
  cyRot = instance.getField("cy_rot");
  uScale = instance.getField("u_scale");
  vScale = instance.getField("v_scale");
  uScroll = instance.getField("u_scroll");
  vScroll = instance.getField("v_scroll");
  uSpeedMod = instance.getField("u_speed_mod");
  vSpeedMod = instance.getField("v_speed_mod");
  uSpeedModEn = instance.getField("u_speed_mod_en");
  vSpeedModEn = instance.getField("v_speed_mod_en");
  alphaMod = instance.getField("alpha_mod");
  alphaModEn = instance.getField("alpha_mod_en");
  lenAlpha = instance.getField("len_alpha");
  if (KtErrorCode code = sample()) return code;
  // Taken at the end of loading, so the first detectChanges sees a difference only if something
  // was edited since.
  m_cache = current();
  return 0;
}

// Keeps the raw control values for sameCurve to compare with later. A missing curve leaves the
// copy empty and is no error.
KtErrorCode RibbonTemplate::copyCurve(KtVector<float>& copy, const GameValueEntry* entry) {
  copy.clear();
  const GameValueControlCurve* curve = GameValueCurve::getControlPoints(valueOf(entry));
  if (curve == nullptr) return 0;
  if (copy.setCapacity(curve->values.count(), KtVector<float>::kUnbounded) != 0) return KtError::setLast(KtErr::kNoMemory);
  for (float v : curve->values) (void)copy.append(v);
  return 0;
}

bool RibbonTemplate::sameCurve(const KtVector<float>& copy, const GameValueEntry* entry) {
  const GameValueControlCurve* curve = GameValueCurve::getControlPoints(valueOf(entry));
  const uint32_t n = curve != nullptr ? curve->values.count() : 0;
  if (n != copy.count()) return false;
  // The comparison is bitwise, so 0.0 and -0.0 count as different. The n == 0 test comes first
  // because curve may be null then.
  return n == 0 || std::memcmp(copy.begin(), curve->values.begin(), n * sizeof(float)) == 0;
}

// Fills one alpha and one width entry per control point, then copies the control values they came
// from, so tables and copies belong together.
KtErrorCode RibbonTemplate::sample() {
  const int32_t n = pointCount();
  // A negative cp_count gives empty tables here; validate refuses it when an instance is built.
  const uint32_t count = n > 0 ? static_cast<uint32_t>(n) : 0;
  m_alpha.clear();
  m_width.clear();
  if (m_alpha.setCapacity(count, KtVector<float>::kUnbounded) != 0 || m_width.setCapacity(count, KtVector<float>::kUnbounded) != 0)
    return KT_FAIL(KtErr::kNoMemory, "ribbon %s: no room for %u samples", getName(), count);
  for (uint32_t i = 0; i < count; ++i) {
    // Never reaches 1: four points are sampled at 0, 0.25, 0.5 and 0.75.
    const float t = static_cast<float>(i) / static_cast<float>(count);
    (void)m_alpha.append(sampleCurve(alpha, t));
    (void)m_width.append(sampleCurve(widthCurve, t));
  }
  if (copyCurve(m_alphaControls, alpha) != 0 || copyCurve(m_widthControls, widthCurve) != 0)
    return KT_FAIL(KtErr::kNoMemory, "ribbon %s: no room for its curves", getName());
  return 0;
}

bool RibbonTemplate::Cache::operator==(const Cache& o) const {
  // Floats are compared exactly, so the smallest edit counts. The scroll rates take part too:
  // changing one marks the template dirty, and the rebuild empties the trails.
  return orientation == o.orientation && widthOffset == o.widthOffset && widthScale == o.widthScale &&
         cpCount == o.cpCount && std::strcmp(camAxis, o.camAxis) == 0 && cyDetail == o.cyDetail && cyRot == o.cyRot &&
         uScale == o.uScale && vScale == o.vScale && uScroll == o.uScroll && vScroll == o.vScroll &&
         exDetail == o.exDetail;
}

RibbonTemplate::Cache RibbonTemplate::current() const {
  Cache c;
  c.orientation = number(orientation);
  c.widthOffset = number(widthOffset);
  c.widthScale = number(widthScale);
  c.cpCount = pointCount();
  // The text itself is copied; a kept pointer would show a later edit on both sides of the
  // comparison.
  KtString::copyBounded(c.camAxis, textOf(camAxis), sizeof(c.camAxis));
  c.cyDetail = tubeDetail();
  // Stored unrounded although the tube uses the whole part, so going from 1.2 to 1.7 still counts
  // as a change.
  c.cyRot = number(cyRot);
  c.uScale = number(uScale);
  c.vScale = number(vScale);
  c.uScroll = number(uScroll);
  c.vScroll = number(vScroll);
  c.exDetail = detail();
  return c;
}

void RibbonTemplate::detectChanges() {
  const Cache now = current();
  // The tables follow a new cp_count first. m_cache still holds the old count, so the test below
  // then finds the difference and sets the mark.
  if (now.cpCount != m_cache.cpCount && sample() != 0) return;  // reported; the old tables went
  // The curves must be compared before sample runs again, as that overwrites the control copies.
  if (!(now == m_cache) || !sameCurve(m_alphaControls, alpha) || !sameCurve(m_widthControls, widthCurve)) {
    m_dirty = true;
    if (sample() != 0) return;
  }
}

// Call it once all instances have updated, since they read the dirty mark to decide on a rebuild.
void RibbonTemplate::cacheValues() {
  m_cache = current();
  m_dirty = false;
}

// Two points make the shortest segment, and the details are divisors in the geometry. Only the
// detail of the chosen shape is checked, so a strip may have a cy_detail of 0.
KtErrorCode RibbonTemplate::validate() const {
  KT_FAIL_IF(pointCount() < 2, KtErr::kInvalid, "ribbon %s: cp_count %d is below 2", getName(), pointCount());
  KT_FAIL_IF(!isTube() && detail() < 1, KtErr::kInvalid, "ribbon %s: ex_detail %d is below 1", getName(), detail());
  KT_FAIL_IF(isTube() && tubeDetail() < 1, KtErr::kInvalid, "ribbon %s: cy_detail %d is below 1", getName(), tubeDetail());
  return 0;
}

int32_t RibbonTemplate::cameraAxisMode(int32_t current) const {
  // Only the first character counts, so "Xyz" selects X while "x" keeps the current mode.
  switch (textOf(camAxis)[0]) {
  case '\0': return 0;
  case 'X': return 1;
  case 'Y': return 2;
  case 'Z': return 3;
  case 'D': return 4;
  default: return current;  // letters are compared case-sensitively
  }
}

const char* RibbonTemplate::getName() const { return textOf(name); }
const char* RibbonTemplate::getMaterialName() const { return textOf(matName); }
int32_t RibbonTemplate::pointCount() const { return integerOf(cpCount); }
int32_t RibbonTemplate::detail() const { return integerOf(exDetail); }
int32_t RibbonTemplate::tubeDetail() const { return integerOf(cyDetail); }
bool RibbonTemplate::isTube() const { return flag(cyVol); }
// Rounds down, so 2.7 gives 2 and -0.5 gives -1. The whole number lets buildTube's texture line up
// from one ring to the next.
float RibbonTemplate::tubeRotation() const { return std::floor(number(cyRot)); }
float RibbonTemplate::number(const GameValueEntry* entry) const { return EffectValues::number(entry); }
bool RibbonTemplate::flag(const GameValueEntry* entry) const { return EffectValues::flag(entry); }
// Reads the table filled by sample, not the curve, so an edit shows only after detectChanges has
// sampled again.
float RibbonTemplate::alphaAt(float t) const { return lerpTable(m_alpha, t); }
float RibbonTemplate::widthAt(float t) const { return lerpTable(m_width, t); }

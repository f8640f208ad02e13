// The star burst, the radial star, and the rays with their sparkles.
#include "ui/controls/ui_star_effects.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "ui/common/ui_common.h"

namespace {
// Drives three packaged effects by setting the frame, visibility and layer of named child
// controls. Each constructor hands its name table to the composite base, and the code then reaches
// children by their position in that table. The burst and the radial star only take a pose from
// their caller, while the rays run themselves: update calls step, which keeps two looping ray
// timers, one timer per sparkle and the wait since the last spawn. The durations are shared by all
// instances and stay 0 until loadTweakables has run; the burst's duration is filled there too.
const char* const kBurstChildren[14] = {"star_anim[0]",   "star_anim[1]",   "star_anim[2]",   "star_anim[3]",   "star_anim[4]",
                                        "star_anim[5]",   "star_anim[6]",   "star_colour[0]", "star_colour[1]", "star_colour[2]",
                                        "star_colour[3]", "star_colour[4]", "star_colour[5]", "star_colour[6]"};
const char* const kRadialChildren[3] = {"star_anim", "star_colour", "star_highlight"};
// Positions 0-9 are the rays (two animations, then eight parts), 10-19 the sparkles' scale and
// 20-29 their alpha. Sparkle i is the pair 10 + i and 20 + i, so the order must stay in step with
// kFirstRay, kFirstScale and kFirstAlpha.
const char* const kRaysChildren[30] = {
    "ray_anim[0]",           "ray_anim[1]",           "ray1_north",            "ray1_south",            "ray1_west",
    "ray1_east",             "ray2_north",            "ray2_south",            "ray2_west",             "ray2_east",
    "sparkle_scale_anim[0]", "sparkle_scale_anim[1]", "sparkle_scale_anim[2]", "sparkle_scale_anim[3]", "sparkle_scale_anim[4]",
    "sparkle_scale_anim[5]", "sparkle_scale_anim[6]", "sparkle_scale_anim[7]", "sparkle_scale_anim[8]", "sparkle_scale_anim[9]",
    "sparkle_alpha_anim[0]", "sparkle_alpha_anim[1]", "sparkle_alpha_anim[2]", "sparkle_alpha_anim[3]", "sparkle_alpha_anim[4]",
    "sparkle_alpha_anim[5]", "sparkle_alpha_anim[6]", "sparkle_alpha_anim[7]", "sparkle_alpha_anim[8]", "sparkle_alpha_anim[9]"};
// Looked up by colour index and not in rising order: index 1 gives 40 / 60 = 0.667, index 3 gives
// 10 / 60 = 0.167.
const int32_t kColourFrames[10] = {0, 40, 20, 10, 60, 30, 50, 70, 80, 90};

float g_rayDuration = 0.0f, g_sparkleDuration = 0.0f, g_minBetween = 0.0f, g_maxBetween = 0.0f, g_burstDuration = 0.0f;

float vfxValue(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

// Without a UiCommon every draw is min, so step then picks the first idle sparkle.
float drawFromUi(float min, float max) {
  UiCommon* common = UiCommon::instance();
  return common != nullptr ? common->random.rangeFloat(min, max) : min;
}
} // namespace

float uiStarColourFrame(int32_t index) { return index >= 0 && index <= 9 ? static_cast<float>(kColourFrames[index]) / 60.0f : -1.0f; }

// ---- burst ----

UiControlVfxStarBurst::UiControlVfxStarBurst(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<14>(provider, typeCode, kBurstChildren) {}

void UiControlVfxStarBurst::setAnimationFrame(float frame) {
  m_frame = frame;
  for (int32_t i = 0; i < kStars; ++i) ui_children::frame(m_children[i], frame);
}

void UiControlVfxStarBurst::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  if (!isTrimmed()) showAll(shown != 0);
}

// Only the second seven children, the colours, take the layer; the star animations are not
// touched.
void UiControlVfxStarBurst::setDrawLayer(int32_t layer) {
  UiControl::setDrawLayer(layer);
  for (int32_t i = kStars; i < 2 * kStars; ++i) ui_children::layer(m_children[i], layer);
}

void UiControlVfxStarBurst::setColourIndex(int32_t index) {
  const float frame = uiStarColourFrame(index);
  // Index 0 gives frame 0, a real colour, so only a negative frame is refused; the stars then keep
  // the colour they had.
  if (frame < 0.0f) return;
  for (int32_t i = kStars; i < 2 * kStars; ++i) ui_children::frame(m_children[i], frame);
}

float UiControlVfxStarBurst::getDuration() { return g_burstDuration; }

// ---- radial star ----

UiControlVfxStarRadial::UiControlVfxStarRadial(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<3>(provider, typeCode, kRadialChildren) {}

void UiControlVfxStarRadial::setAnimationFrame(float frame) {
  m_frame = frame;
  ui_children::frame(m_children[kAnim], frame);
}

void UiControlVfxStarRadial::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  if (!isTrimmed()) showAll(shown != 0);
}

void UiControlVfxStarRadial::setDrawLayer(int32_t layer) {
  UiControl::setDrawLayer(layer);
  ui_children::layer(m_children[kColour], layer);
  ui_children::layer(m_children[kHighlight], layer + 1);
}

void UiControlVfxStarRadial::setColourIndex(int32_t index) {
  const float frame = uiStarColourFrame(index);
  if (frame >= 0.0f) ui_children::frame(m_children[kColour], frame);
}

// ---- rays and sparkles ----

UiControlVfxRaysSparkles::UiControlVfxRaysSparkles(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<30>(provider, typeCode, kRaysChildren), m_draw(&drawFromUi) {}

void UiControlVfxRaysSparkles::loadTweakables() {
  g_rayDuration = vfxValue("ui.base.ui_vfx.rayDuration");
  g_sparkleDuration = vfxValue("ui.base.ui_vfx.sparkleDuration");
  g_minBetween = vfxValue("ui.base.ui_vfx.minTimeBetweenSparkles");
  g_maxBetween = vfxValue("ui.base.ui_vfx.maxTimeBetweenSparkles");
  g_burstDuration = vfxValue("ui.base.ui_vfx.starBurstDuration");
}

// Scale and alpha children lie back to back, so one loop covers positions 10 to 29. The timers are
// left alone, as step clears a sparkle's timer when it shows it.
void UiControlVfxRaysSparkles::clearSparkles() {
  for (int32_t i = kFirstScale; i < kFirstScale + 2 * kSparkles; ++i) ui_children::show(m_children[i], false);
}

void UiControlVfxRaysSparkles::setShown(uint8_t shown) {
  if (!complete()) {
    UiControl::setShown(shown);
    return;
  }
  // The old flag must be read before the base overwrites it: the restart belongs to the change
  // from hidden to shown, and a repeated setShown(1) leaves the timers running.
  if (UiControl::getShown() == 0 && shown != 0) {
    m_rayTimer1 = m_rayTimer2 = m_sinceSparkle = 0.0f;
    for (float& timer : m_sparkleTimers) timer = 0.0f;
    m_children[kRay1Anim]->setAnimationFrame(0.0f);
    m_children[kRay2Anim]->setAnimationFrame(0.0f);
    clearSparkles();
  }
  UiControl::setShown(shown);
  // Sparkles are not shown here; step brings them in one at a time.
  setRaysShown(shown != 0);
  if (shown == 0) clearSparkles();
}

void UiControlVfxRaysSparkles::setRaysShown(bool shown) {
  for (int32_t i = kFirstRay; i < kFirstRay + kRays; ++i) ui_children::show(m_children[i], shown);
}

void UiControlVfxRaysSparkles::setDrawLayer(int32_t layer) {
  for (int32_t i = kFirstRay; i < kFirstRay + kRays; ++i) ui_children::layer(m_children[i], layer);
  for (int32_t i = kFirstScale; i < kFirstScale + 2 * kSparkles; ++i) ui_children::layer(m_children[i], layer + 3);
}

void UiControlVfxRaysSparkles::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  if (getShown() != 0) step(frame.frameTime);
}

void UiControlVfxRaysSparkles::step(float dt) {
  if (!needAll()) return;
  // Ray 1 plays 100 frames in half the duration and ray 2 plays 200 in the whole of it, so both
  // move at the same speed. With a duration of 4 s, 1 s in gives 1 / 2 * 1.667 = 0.833 for ray 1
  // and 1 / 4 * 3.333 = 0.833 for ray 2.
  const float half = g_rayDuration * 0.5f;
  // a zero duration would wrap forever: the ray then rests at its first frame
  m_rayTimer1 += dt;
  // Subtracting instead of zeroing keeps the time past the end, so the loop does not drift.
  if (half > 0.0f && m_rayTimer1 >= half) m_rayTimer1 -= half;
  m_children[kRay1Anim]->setAnimationFrame(half > 0.0f ? m_rayTimer1 / half * (100.0f / 60.0f) : 0.0f);
  m_rayTimer2 += dt;
  if (g_rayDuration > 0.0f && m_rayTimer2 >= g_rayDuration) m_rayTimer2 -= g_rayDuration;
  m_children[kRay2Anim]->setAnimationFrame(g_rayDuration > 0.0f ? m_rayTimer2 / g_rayDuration * (200.0f / 60.0f) : 0.0f);

  int32_t idle[kSparkles];
  int32_t idleCount = 0;
  for (int32_t i = 0; i < kSparkles; ++i) {
    UiControl* scale = m_children[kFirstScale + i];
    UiControl* alpha = m_children[kFirstAlpha + i];
    // The scale child's shown flag doubles as the sparkle's busy flag; scale and alpha are
    // switched together so that it speaks for both.
    if (scale->getShown() == 0) continue;
    m_sparkleTimers[i] += dt;
    // With a duration of 0 and dt not negative this branch is taken, which keeps the division
    // below from a zero divisor.
    if (m_sparkleTimers[i] >= g_sparkleDuration) {
      m_sparkleTimers[i] = 0.0f;
      scale->setShown(0), alpha->setShown(0);
      scale->setAnimationFrame(0.0f), alpha->setAnimationFrame(0.0f);
    } else {
      const float pose = m_sparkleTimers[i] / g_sparkleDuration * (20.0f / 60.0f);
      scale->setAnimationFrame(pose), alpha->setAnimationFrame(pose);
    }
  }
  m_sinceSparkle += dt;
  // The threshold is drawn afresh on every step, so the wait ends at the first step whose draw is
  // not above the time waited.
  if (m_sinceSparkle < m_draw(g_minBetween, g_maxBetween)) return;
  // Gathered after the loop above, so a sparkle that ended in this step can be chosen again at
  // once.
  for (int32_t i = 0; i < kSparkles; ++i)
    if (m_children[kFirstScale + i]->getShown() == 0) idle[idleCount++] = i;
  if (idleCount == 0) return;  // every sparkle busy: the wait keeps growing
  const float pick = m_draw(0.0f, static_cast<float>(idleCount));
  int32_t chosen = static_cast<int32_t>(pick);
  // The draw may return its upper bound. With idle sparkles 2, 5 and 7, a pick of 1.8 becomes 1
  // and takes sparkle 5, while 3.0 becomes 3 and is brought back to 2, sparkle 7.
  if (chosen >= idleCount) chosen = idleCount - 1;
  const int32_t i = idle[chosen < 0 ? 0 : chosen];
  for (UiControl* child : {m_children[kFirstScale + i], m_children[kFirstAlpha + i]}) child->setShown(1), child->setAnimationFrame(0.0f);
  m_sparkleTimers[i] = 0.0f;
  m_sinceSparkle = 0.0f;
}

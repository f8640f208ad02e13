// UiControlResultsReel: the spin, the strip steps, the stop and bounce, and the rows' drawing.
#include "overlays/ui_control_results_reel.h"

#include "progression/perks/perk_catalogues.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/kt_ui_element_base.h"

#include <cmath>

namespace {
// Spins a three-row reel of perks and brings it to rest with a chosen prize in the middle row.
// setStrip supplies the looping strip and the starting rows, startSpin the prize and the motion;
// step then goes through spinning, stopping, bouncing and idle, and ends each call with draw. The
// ids of the three rows move down one row as m_position passes 0.5, while the carriers slide
// between the placement nodes, and together they look like one continuous movement.
const char* const kReelChildren[UiControlResultsReel::kChildren] = {
    "panel_frame", "panel_shade", "panel_highlight", "panel_overlay", "button",   "node_top_off",
    "node_top",    "node_mid",    "node_bottom",     "node_bottom_off", "reel_top", "reel_mid",
    "reel_bottom", "perk_top",    "perk_mid",        "perk_bottom"};

constexpr float kReelPi = 3.14159265358979f;

// The world matrix of a placement node on the main display.
bool reelNodeMatrix(const UiControl* node, KtMatrix4& out) {
  // Without a node or its display element the result is false and the matrix is untouched;
  // placeCarriers then skips that row for the frame.
  const KtUIElementBase* element = node != nullptr ? node->getDisplayElement(0) : nullptr;
  if (element == nullptr) return false;
  element->getWorldMatrix(out, 0);
  return true;
}

// Undoes the two settings that placeCarriers and the bounce make, so the carrier no longer follows
// m_carriers.
void releaseCarrier(UiControl* carrier) {
  if (carrier == nullptr) return;
  carrier->setOverrideName(nullptr);
  carrier->setMatrixSource(nullptr);
}
} // namespace

UiControlResultsReel::UiControlResultsReel(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<16>(provider, typeCode, kReelChildren) {}

void UiControlResultsReel::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  showAll(shown != 0);
}

void UiControlResultsReel::setDrawLayer(int32_t layer) {
  UiControl::setDrawLayer(layer);
  ui_children::layer(m_children[kPanelOverlay], layer & 0xFF);
  ui_children::layer(m_children[kPanelFrame], (layer + 1) & 0xFF);
  for (int32_t child : {kButton, kPerkTop, kPerkMid, kPerkBottom}) ui_children::layer(m_children[child], (layer + 3) & 0xFF);
  ui_children::layer(m_children[kPanelShade], (layer + 6) & 0xFF);
  ui_children::layer(m_children[kPanelHighlight], (layer + 7) & 0xFF);
}

void UiControlResultsReel::setOverrideName(const char* name) { ui_children::overrideName(m_children[kPanelFrame], name); }

void UiControlResultsReel::setStrip(PerkDescription* const* strip, int32_t index, uint32_t top, uint32_t middle,
                                    uint32_t bottom) {
  m_strip = strip;
  // The mask wraps the index only while kStripLength is a power of two. The strip itself is not
  // copied and must outlive the spin.
  m_stripIndex = index & (kStripLength - 1);
  m_top = top, m_middle = middle, m_bottom = bottom;
}

float UiControlResultsReel::insertionDistance(const ReelMotion& motion) {
  const float v = motion.speedSpin, d = motion.speedDampening, w = motion.delayDampening, m = motion.speedMin;
  // without deceleration the speed drops to the lowest at once when the delay ends
  const float slowing = d > 0.0f && v > m ? (v - m) / d : 0.0f;
  // Distance in rows until the lowest speed is reached. With speed 10, lowest 2, dampening 4 and
  // delay 1, slowing takes 2, t is 3 and covered is 30 - 8 = 22, so the prize may enter once 21
  // rows have passed.
  const float t = w + slowing;
  const float covered = v * t - (d > 0.0f ? d * 0.5f * slowing * slowing : 0.0f);
  // less than a turn to go: the very first step brings the prize in
  if (!(covered >= 1.0f)) return 0.0f;
  const float whole = covered < 4294967295.0f ? std::floor(covered) : 4294967295.0f;
  return whole - 1.0f;
}

void UiControlResultsReel::startSpin(const PerkDescription* prize, const ReelMotion& motion) {
  m_motion = motion;
  m_prize = prize;
  m_speed = motion.speedSpin;
  // Distance restarts but m_position does not, so a new spin goes on from where the rows stand.
  m_distance = 0.0f;
  m_insertion = insertionDistance(motion);
  m_prizeInserted = false;
  m_state = kSpinning;
  m_timer = 0.0f;
  setDrawLayer(19);
}

uint32_t UiControlResultsReel::prizeId() const { return m_prize != nullptr ? m_prize->AddrId : 0; }

void UiControlResultsReel::shiftStrip() {
  ++m_steps;
  m_bottom = m_middle;
  m_middle = m_top;
  // Returning here leaves m_stripIndex alone: the prize is put between two strip entries and
  // replaces neither.
  if (m_prize != nullptr && m_distance > m_insertion && !m_prizeInserted) {
    m_top = m_prize->AddrId;
    m_prizeInserted = true;
    return;
  }
  m_stripIndex = (m_stripIndex + 1) & (kStripLength - 1);
  const PerkDescription* next = m_strip != nullptr ? m_strip[m_stripIndex] : nullptr;
  m_top = next != nullptr ? next->AddrId : 0;
  // a prize carried past the middle row comes round again on the next step
  if (m_prizeInserted && m_bottom == prizeId() && m_middle != prizeId()) m_prizeInserted = false;
}

void UiControlResultsReel::spin(float dt) {
  m_timer += dt;
  const ReelMotion& mo = m_motion;
  if (m_timer >= mo.delayDampening) {
    // no deceleration: the lowest speed at once
    const float slowed = mo.speedDampening > 0.0f ? mo.speedSpin - mo.speedDampening * (m_timer - mo.delayDampening) : mo.speedMin;
    // Clamped so that slowing never goes below the lowest speed, at which the reel keeps turning
    // until the prize is in place.
    m_speed = slowed > mo.speedMin ? slowed : mo.speedMin;
  }
  m_position += dt * m_speed;
  m_distance += dt * m_speed;
  if (m_position >= 1.0f) {
    // Whole steps are dropped, so 2.7 becomes 0.7, and one call shifts the rows at most once.
    m_position -= std::floor(m_position);
    m_shifted = false;
  }
  if (m_position < 0.0f) {
    m_position = 0.0f;
    m_shifted = false;
  } else if (m_position > 0.5f) {
    // m_shifted limits this to one shift per step, as many frames can fall between 0.5 and 1.
    if (!m_shifted) shiftStrip(), m_shifted = true;
  } else {
    m_shifted = false;
  }
  // the reel stops only with the prize in the middle row, so what shows there is what was chosen
  const bool prizeShown = m_prize == nullptr || m_middle == m_prize->AddrId;
  // A position just past a whole step means the rows sit on their nodes. If the frame misses that
  // window, the reel runs on and shiftStrip brings the prize in again. Without a prize, speed and
  // position alone decide.
  if (m_speed <= mo.speedMin && m_position < mo.snapTolerance && prizeShown) m_state = kStopping, m_timer = 0.0f;
}

void UiControlResultsReel::step(float dt) {
  switch (m_state) {
  case kSpinning: spin(dt); break;
  case kStopping:
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playSpinCue1(), cues->playSpinCue2();
    // Stopping lasts a single step, so the cues play once per spin.
    m_state = kBouncing, m_timer = 0.0f;
    break;
  case kBouncing:
    m_timer += dt;
    if (m_timer >= m_motion.bounceTime) m_state = kIdle, m_timer = 0.0f;
    break;
  default: break;
  }
  draw();
}

void UiControlResultsReel::placeCarriers() {
  // above half a step the rows are on their way down from the slots above
  static const int32_t kLate[3][2] = {{kNodeTopOff, kNodeTop}, {kNodeTop, kNodeMid}, {kNodeMid, kNodeBottom}};
  static const int32_t kEarly[3][2] = {{kNodeTop, kNodeMid}, {kNodeMid, kNodeBottom}, {kNodeBottom, kNodeBottomOff}};
  // At 0.5 the ids move down a row and the pairs move up a node in the same frame, so a perk
  // halfway from top to middle stays there but now belongs to the middle carrier.
  const int32_t(*pairs)[2] = m_position > 0.5f ? kLate : kEarly;
  for (int32_t row = 0; row < 3; ++row) {
    UiControl* carrier = m_children[kReelTop + row];
    KtMatrix4 from, to;
    if (carrier == nullptr || !reelNodeMatrix(m_children[pairs[row][0]], from) || !reelNodeMatrix(m_children[pairs[row][1]], to)) continue;
    KtMatrix4 target;
    UiCommon::lerpMatrix(target, from, to, m_position);
    carrier->getOffsetMatrix(m_carriers[row], &target);
    carrier->setMatrixSource(&m_carriers[row]);
    carrier->setOverrideName("DefaultPosition");
  }
}

void UiControlResultsReel::draw() {
  if (m_state == kSpinning) {
    placeCarriers();
  } else if (m_state == kBouncing) {
    releaseCarrier(m_children[kReelTop]);
    releaseCarrier(m_children[kReelBottom]);
    if (UiControl* middle = m_children[kReelMid]) {
      const float t = m_motion.bounceTime > 0.0f ? m_timer / m_motion.bounceTime : 1.0f;
      // Half a sine wave: a bounceScale of 0.2 grows the middle row to 1.2 at half time and
      // returns it to 1 at the end.
      const float s = 1.0f + m_motion.bounceScale * std::sin(kReelPi * (t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t));
      // Started afresh, because this entry still holds the middle row's offset from the spin and
      // only the diagonal is written next.
      m_carriers[1] = KtMatrix4();
      m_carriers[1].col[0].x = s, m_carriers[1].col[1].y = s, m_carriers[1].col[2].z = s;
      middle->setMatrixSource(&m_carriers[1]);
      middle->setOverrideName("DefaultPosition");
    }
  } else {
    // Reached when idle and also in the frame that ends the spin, as spin has already set
    // kStopping before draw runs.
    for (int32_t row = 0; row < 3; ++row) releaseCarrier(m_children[kReelTop + row]);
  }
  if (UiControl* perk = m_children[kPerkTop]) perk->setPerkById(m_top, false);
  if (UiControl* perk = m_children[kPerkMid]) perk->setPerkById(m_middle, false);
  if (UiControl* perk = m_children[kPerkBottom]) perk->setPerkById(m_bottom, false);
}

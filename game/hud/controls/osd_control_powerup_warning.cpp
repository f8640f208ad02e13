// The incoming power-up warnings: rows that follow the kart's homing threats by id, fade in and
// out, and flash by the threat's proximity.
#include "hud/controls/osd_control_powerup_warning.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "hud/controls/osd_race_view.h"
#include "hud/osd_viewport_layout.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "ui/controls/ui_control_children.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <algorithm>
#include <cstdio>

namespace {
// Turns the kart's list of incoming threats into a small pool of on-screen rows. Each visible
// frame the parent control first matches threats to rows by id, then fades, flashes and spreads
// the rows, and last lets each row draw itself from the fields just written. A row is taken when
// its threat first appears and given back once its alpha has fallen to 0, so a lost threat fades
// out instead of vanishing. Tuning values sit in one file-wide record that both controls' code
// shares and that loadClassTweakables must fill first.
const char* const kOsdWarningNodeChildren[OsdControlPowerupWarningNode::kChildren] = {"background",
                                                                                      "background_glow", "bubble"};
// The position in this list is the row's index in m_rows, so the order matters and the count must
// stay equal to kRows.
const char* const kOsdWarningChildren[OsdControlPowerupWarningBase::kRows] = {
    "warning00", "warning01", "warning02", "warning03", "warning04", "warning05", "warning06", "warning07"};
// When the viewed entrant has this perk flag, onPageUpdate hides the whole control and skips
// tracking.
constexpr uint32_t kOsdPerkFlagNoWarnings = 31;

struct OsdWarningValues {
  const GameValueEntry* displayBounds = nullptr;
  const GameValueEntry* positionY = nullptr;
  const GameValueEntry* fadeTime = nullptr;
  // A curve, not a plain number: it maps proximity to a 0 to 1 blend between the two flash times.
  const GameValueEntry* distanceTime = nullptr;
  const GameValueEntry* minFlashTime = nullptr;
  const GameValueEntry* maxFlashTime = nullptr;
  // Null when the limits instance is not found; trackThreats then reads a limit of 0 and starts no
  // rows.
  const GameValueEntry* limit = nullptr;
} g_osdWarningValues;

float osdWarningValue(const GameValueEntry* entry) { return GameValueFloat::readEntryNumber(entry); }

// The flash period of a phase: the short one while lit, else by how close the threat is.
float osdFlashPeriod(int32_t phase, float proximity) {
  // The result runs from the minimum time at curve value 0 to the maximum at 1. With times 0.1 and
  // 0.5 and a curve value of 0.5 it is 0.1 + 0.4 * 0.5 = 0.3.
  const float shortest = osdWarningValue(g_osdWarningValues.minFlashTime);
  if (phase == 1) return shortest;
  const GameValueEntry* graph = g_osdWarningValues.distanceTime;
  const GameValueControlCurve* curve = graph != nullptr ? GameValueCurve::getControlPoints(graph->value) : nullptr;
  // Both the input and the sample are clamped, so a distance outside 0 to 1 or an overshooting
  // curve cannot push the period past the two times. Without a curve the blend is 0 and the
  // shortest time is used.
  const float c = curve != nullptr ? std::clamp(GameValueCurve::sample(*curve, std::clamp(proximity, 0.0f, 1.0f)), 0.0f, 1.0f) : 0.0f;
  return shortest + (osdWarningValue(g_osdWarningValues.maxFlashTime) - shortest) * c;
}
}  // namespace

void OsdControlPowerupWarningNode::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdWarningNodeChildren, kChildren, nameHash);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void OsdControlPowerupWarningNode::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  // Every child follows the row here, the bubble included, which is why onPageUpdate sets the
  // bubble again afterwards.
  for (UiControl* child : m_children) ui_children::show(child, shown != 0);
}

// Clearing the id and active together returns the row to the free pool at once, without a fade.
void OsdControlPowerupWarningNode::onPageReset() {
  active = false;
  id = 0;
  order = 0;
  offset = proximity = alpha = scale = x = y = flashTimer = 0.0f;
  phase = nextPhase = 0;
}

void OsdControlPowerupWarningNode::onPageUpdate(float) {
  // A row with no alpha hides itself and skips placement, which covers both free rows and rows
  // that have just finished fading.
  if (alpha <= 0.0f) {
    setShown(0);
    return;
  }
  setShown(1);
  setOverrideName("PowerupWarning.Position");
  const OsdPage* page = getOsdPage();
  const OsdViewportLayout* layout = page != nullptr ? page->getViewportLayout() : nullptr;
  if (layout != nullptr) layout->buildPlacementMatrix(getDisplayElement(0), KtVector4{x, y, 0.0f, 0.0f}, 0.0f, scale, m_matrix, 1);
  setAlpha(alpha);
  // Must come after setShown(1), which has just shown all children; the bubble is visible in phase
  // 1 alone, and that is the flash.
  ui_children::show(m_children[kBubble], phase == 1);
}

// The entries are shared by all instances of the control, so one call serves every viewport.
void OsdControlPowerupWarningBase::loadClassTweakables() {
  g_osdWarningValues.displayBounds = GameValueDatabase::findValue("osd.powerupwarning.displayBounds");
  g_osdWarningValues.positionY = GameValueDatabase::findValue("osd.powerupwarning.positionY");
  g_osdWarningValues.fadeTime = GameValueDatabase::findValue("osd.powerupwarning.fadeTime");
  g_osdWarningValues.distanceTime = GameValueDatabase::findValue("osd.powerupwarning.proximity.distanceTime");
  g_osdWarningValues.minFlashTime = GameValueDatabase::findValue("osd.powerupwarning.proximity.minFlashTime");
  g_osdWarningValues.maxFlashTime = GameValueDatabase::findValue("osd.powerupwarning.proximity.maxFlashTime");
  GameValueCollection limits(GameValueDatabase::instance(), "osd.powerupwarning", "ObjectLimits");
  const GameValueCollection single = limits.findInstanceByName("SingleObjectLimits");
  g_osdWarningValues.limit = single.isValid() ? single.findField("targetObjectCount") : nullptr;
}

// Folds a 64-bit address into 32 bits after dropping its low four bits. The cast to uint64_t keeps
// the shift by 36 defined where pointers are 32 bits wide. Address 0x1000000010 gives 1 ^ 1 = 0,
// which becomes 1 because 0 marks a free row.
uint32_t OsdControlPowerupWarningBase::threatId(const void* projectile) {
  const auto bits = reinterpret_cast<uintptr_t>(projectile);
  const uint32_t id = static_cast<uint32_t>(bits >> 4) ^ static_cast<uint32_t>(static_cast<uint64_t>(bits) >> 36);
  return id != 0 ? id : 1u;
}

void OsdControlPowerupWarningBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdWarningChildren, kRows, nameHash);
  if (slot < 0) return;
  // a row of another class cannot follow a threat: left unbound
  auto* row = dynamic_cast<OsdControlPowerupWarningNode*>(child);
  m_rows[slot] = row;
  if (row != nullptr) row->setOwnerPage(getOwnerPage());
}

void OsdControlPowerupWarningBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  // Rows still fading are freed too, so no marker from before the reset survives it.
  for (OsdControlPowerupWarningNode* row : m_rows)
    if (row != nullptr) row->onPageReset();
}

// Walks the threats in the module's order, refreshes rows that already follow one, starts rows for
// new ones, and marks the rest inactive. Without a page, entrant or kart the count is 0, so every
// row is released to fade out.
void OsdControlPowerupWarningBase::trackThreats() {
  const OsdPage* page = getOsdPage();
  const Entrant* target = page != nullptr ? page->getTargetEntrant() : nullptr;
  const Kart* kart = target != nullptr ? target->kart : nullptr;
  const OsdViewportLayout* layout = page != nullptr ? page->getViewportLayout() : nullptr;
  const int32_t limit = GameValueInt::read(g_osdWarningValues.limit != nullptr ? g_osdWarningValues.limit->value : nullptr, 0);
  bool seen[kRows] = {};
  int32_t n = 0;
  const KartPowerupWarningModule* threats = kart != nullptr ? &kart->getPowerupWarningModule() : nullptr;
  // The count is capped at the capacity of the warning array before it is used to index it.
  const uint32_t count = threats != nullptr ? std::min(threats->warningCount, KartPowerupWarningModule::kMaxWarnings) : 0u;
  for (uint32_t t = 0; t < count; ++t) {
    const KartPowerupWarningModule::Warning* threat = threats->order[t];
    if (threat == nullptr || threat->weapon == nullptr || threat->weapon->weaponType != kWeaponHomingProjectile) continue;
    const uint32_t id = threatId(threat->weapon);
    const float proximity = 1.0f - threat->distance;  // nearer is higher
    OsdControlPowerupWarningNode* row = nullptr;
    int32_t slot = -1;
    // All rows are searched, fading ones included, so a threat that comes back during its fade
    // picks up its old row and alpha and does not get a second one.
    for (int32_t i = 0; i < kRows && row == nullptr; ++i)
      if (m_rows[i] != nullptr && m_rows[i]->id == id) row = m_rows[i], slot = i;
    if (row != nullptr) {
      // n is the threat's rank among homing threats, so an existing row past the limit also goes
      // inactive and fades. With a limit of 2, ranks 0 and 1 stay and rank 2 fades.
      row->active = n < limit;
      row->order = n;
      // An inactive row keeps its last side and proximity, so it fades out where it was.
      if (row->active) row->offset = threat->side, row->proximity = proximity;
      seen[slot] = true;
    } else if (n < limit) {
      // a free row, the highest-numbered first; a fading row is not free until it has faded
      for (int32_t i = kRows - 1; i >= 0 && row == nullptr; --i)
        if (m_rows[i] != nullptr && !m_rows[i]->active && m_rows[i]->id == 0) row = m_rows[i], slot = i;
      // With no free row the threat is passed over this frame and tried again on the next one,
      // since nothing is remembered about it.
      if (row != nullptr) {
        row->active = true, row->order = n, row->id = id, row->offset = threat->side, row->proximity = proximity;
        // Starts unlit and fully transparent; fadeRows raises the alpha later in the same frame.
        row->phase = 0, row->nextPhase = 1, row->flashTimer = 0.0f, row->alpha = 0.0f;
        // a layout without its viewport reads as the whole screen
        const float heightFraction = layout != nullptr && layout->valid ? layout->rect[3] : 1.0f;
        // The height is set once, when the row is taken, while fadeRows works out x again each
        // frame.
        row->y = osdWarningValue(g_osdWarningValues.positionY) * heightFraction;
        seen[slot] = true;
      }
    }
    // Counts every homing threat, even one that got no row, so the limit applies to threat rank
    // and not to rows in use.
    ++n;
  }
  // Rows whose threat has left the list go inactive but keep their id, which holds the row until
  // fadeRows has faded it.
  for (int32_t i = 0; i < kRows; ++i)
    if (m_rows[i] != nullptr && m_rows[i]->active && !seen[i]) m_rows[i]->active = false;
}

void OsdControlPowerupWarningBase::fadeRows(float dt) {
  const OsdPage* page = getOsdPage();
  const OsdViewportLayout* layout = page != nullptr ? page->getViewportLayout() : nullptr;
  const float fade = osdWarningValue(g_osdWarningValues.fadeTime);
  for (OsdControlPowerupWarningNode* row : m_rows) {
    if (row == nullptr || row->id == 0) continue;
    // The tuning value multiplies dt, so it acts as a rate: at 4, a full fade takes a quarter of a
    // time unit. Inactive rows run the same step downwards.
    row->alpha = std::clamp(row->alpha + (row->active ? dt : -dt) * fade, 0.0f, 1.0f);
    // Scale copies alpha, so a marker grows as it appears and shrinks as it goes.
    row->scale = row->alpha;
    float period = osdFlashPeriod(row->phase, row->proximity);
    row->flashTimer += dt;
    // a period of 0 would never end the loop: such a row flashes once a frame
    while (period > 0.0f && row->flashTimer > period) {
      // The remainder is carried over, so the flash keeps its rhythm at uneven frame rates. With
      // both periods at 0.1, a timer of 0.25 swaps twice and keeps 0.05.
      row->flashTimer -= period;
      std::swap(row->phase, row->nextPhase);
      // The period belongs to the phase, so it has to be read again after each swap.
      period = osdFlashPeriod(row->phase, row->proximity);
    }
    if (row->alpha > 0.0f) {
      const float widthFraction = layout != nullptr && layout->valid ? layout->rect[2] : 1.0f;
      // An offset of -0.5, bounds of 0.4 and a viewport half the screen wide give x = -0.1.
      row->x = row->offset * osdWarningValue(g_osdWarningValues.displayBounds) * widthFraction;
    } else {
      // Giving up the id here is what lets trackThreats hand the row to another threat.
      row->id = 0;
    }
  }
}

void OsdControlPowerupWarningBase::onPageUpdate(float dt) {
  const int32_t flow = osd_race::flowState();
  m_cycle.step(flow == osd_race::kRunning, flow != osd_race::kRunning);
  const OsdPage* page = getOsdPage();
  const Entrant* target = page != nullptr ? page->getTargetEntrant() : nullptr;
  const bool shown = m_cycle.visible() && (target == nullptr || !target->writablePerkFlag(kOsdPerkFlagNoWarnings));
  setShown(shown ? 1 : 0);
  // While hidden, nothing is tracked or faded, so rows hold their state until the control is
  // visible again.
  if (!shown) return;
  // Tracking has to run before fading, which relies on this frame's active flags, sides and
  // proximities; the rows draw last, from the results.
  trackThreats();
  fadeRows(dt);
  for (OsdControlPowerupWarningNode* row : m_rows)
    if (row != nullptr) row->onPageUpdate(dt);
}

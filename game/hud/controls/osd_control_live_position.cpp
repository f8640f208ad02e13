// The live standings: rows read from the entrants, ranked by points, slotted beside the leader
// and tweened between the anchors of their slots.
#include "hud/controls/osd_control_live_position.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_settings.h"
#include "hud/controls/osd_race_view.h"
#include "progression/entrants/entrant.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"

#include <algorithm>
#include <cstdio>

namespace {
// Keeps the live standings of a points race on the HUD. On each visible update the rows are read
// from the entrants, ranked, given one of four slots and moved towards that slot's anchor, in that
// order, since each step uses what the one before left in the rows. Each row then draws itself
// from those fields. At most two rows are visible at rest: the leader, and the viewed racer or the
// runner-up. The name tables follow the order of their Child enums.
const char* const kOsdLiveRowChildren[OsdControlLivePositionNode::kChildren] = {
    "pill", "driver", "text_pos", "text_score", "score_increase_anim", "score_increase"};
const char* const kOsdLiveChildren[OsdControlLivePositionBase::kChildren] = {
    "pos00",    "pos01",    "pos_offscreen", "driver00", "driver01", "driver02",
    "driver03", "driver04", "driver05",      "driver06", "driver07"};
// One set of values shared by all live standings controls and their rows, filled by
// loadClassTweakables.
struct OsdLiveValues {
  const GameValueEntry* transitionTime = nullptr;
  const GameValueEntry* showAllScores = nullptr;
} g_osdLiveValues;

float osdLiveTransitionTime() { return GameValueFloat::readEntryNumber(g_osdLiveValues.transitionTime); }

// p is not clamped: 0 gives a, 1 gives b, and the caller keeps it between them.
KtVector4 osdLerp(const KtVector4& a, const KtVector4& b, float p) {
  return KtVector4{a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, a.z + (b.z - a.z) * p, a.w + (b.w - a.w) * p};
}
}  // namespace

void OsdControlLivePositionNode::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdLiveRowChildren, kChildren, nameHash);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void OsdControlLivePositionNode::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  // The score-increase pair is left out; onPageUpdate shows it just while scoreDelta is not 0.
  for (int32_t child : {kPill, kDriver, kTextPos, kTextScore}) ui_children::show(m_children[child], shown != 0);
}

// Also called by readRows on each update for a row without an entrant, so it has to leave the row
// invisible and at rest: alpha 0 makes onPageUpdate hide it and a zero timer stops any tween.
void OsdControlLivePositionNode::onPageReset() {
  active = self = false;
  entrant = nullptr;
  rank = 0;
  points = 0;
  shownScore = previousShownScore = 0;
  racePosition = 8;
  scoreDelta = 0;
  deltaTimer = 0.0f;
  increaseFrame = kPopTime;
  slot = previousSlot = kNoSlot;
  transitionTimer = 0.0f;
  position = fromPosition = toPosition = KtVector4{};
  scale = fromScale = targetScale = 1.0f;
  alpha = fromAlpha = targetAlpha = 0.0f;
}

void OsdControlLivePositionNode::onPageUpdate(float) {
  if (alpha <= 0.0f) {
    setShown(0);
    return;
  }
  setShown(1);
  setAlpha(alpha);
  setOverrideName("LivePosition.Position");
  // The places are world points; the matrix moves a laid-out row from its element's place, in its
  // element's units (the world's are the canvas's pixels).
  KtMatrix4 placed;
  placed.col[3] = KtVector4{position.x, position.y, position.z, 1.0f};
  if (getDisplayElement(0) != nullptr) {
    // A copy is needed because placed is passed both as the matrix to fill and, through target, as
    // the place to reach.
    const KtMatrix4 target = placed;
    getOffsetMatrix(placed, &target);
  }
  // The scale is written last, straight into the diagonal, because getOffsetMatrix may have
  // rewritten the matrix.
  placed.col[0].x = placed.col[1].y = placed.col[2].z = scale;
  setMatrix(placed);
  ui_children::frame(m_children[kPill], self ? 0.16666667f : 0.0f);
  if (UiControl* driver = m_children[kDriver]; driver != nullptr && entrant != nullptr) {
    UiImageRef head;
    const char* picture = nullptr;
    UiCommon::getDriverHeadImage(*entrant, head, &picture);
    driver->setOverrideName(UiCommon::getDefaultDummyName());
    driver->setTextureParams(head.silhouette, head.folder, head.image);
  }
  // Ranks count from 0, so rank 0 reads "1".
  std::snprintf(m_posText, sizeof(m_posText), "%d", rank + 1);
  ui_children::text(m_children[kTextPos], m_posText, false);
  const RaceSettings* settings = osd_race::settings();
  // The leader's score also carries the limit, as in "12/50", while another row shows just "9".
  // Without settings the limit reads 0.
  if (rank == 0)
    std::snprintf(m_scoreText, sizeof(m_scoreText), "%u/%u", points, settings != nullptr ? settings->scoreLimit : 0u);
  else
    std::snprintf(m_scoreText, sizeof(m_scoreText), "%u", points);
  ui_children::text(m_children[kTextScore], m_scoreText, false);
  if (!self && !OsdControlLivePositionBase::showAllScores()) return;
  if (scoreDelta != 0) {
    ui_children::show(m_children[kScoreIncreaseAnim], true);
    ui_children::frame(m_children[kScoreIncreaseAnim], deltaTimer);
    // Positive changes need their plus sign added, while negative ones bring their own: 3 becomes
    // "+3" and -2 stays "-2".
    std::snprintf(m_increaseText, sizeof(m_increaseText), scoreDelta > 0 ? "+%d" : "%d", static_cast<int>(scoreDelta));
    ui_children::show(m_children[kScoreIncrease], true);
    ui_children::text(m_children[kScoreIncrease], m_increaseText, false);
    ui_children::frame(m_children[kScoreIncrease], increaseFrame);
  } else {
    ui_children::show(m_children[kScoreIncreaseAnim], false);
    ui_children::frame(m_children[kScoreIncreaseAnim], 0.0f);
    ui_children::show(m_children[kScoreIncrease], false);
  }
}

void OsdControlLivePositionBase::loadClassTweakables() {
  g_osdLiveValues.transitionTime = GameValueDatabase::findValue("osd.liveposition.transitionTime");
  g_osdLiveValues.showAllScores = GameValueDatabase::findValue("osd.liveposition.showAllScores");
}

bool OsdControlLivePositionBase::showAllScores() {
  // The entry is tested first because its value is read through the pointer; without the entry,
  // score changes show on the viewed racer's row alone.
  return g_osdLiveValues.showAllScores != nullptr && GameValueBool::read(g_osdLiveValues.showAllScores->value);
}

void OsdControlLivePositionBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdLiveChildren, kChildren, nameHash);
  if (slot < 0) return;
  // The first names are anchors, used just for their places; from kFirstRow on they are rows.
  if (slot < kFirstRow) return ui_children::bind(*this, m_places[slot], child);
  // a row of another class cannot keep a standing: left unbound
  auto* row = dynamic_cast<OsdControlLivePositionNode*>(child);
  m_rows[slot - kFirstRow] = row;
  if (row != nullptr) row->setOwnerPage(getOwnerPage());
}

void OsdControlLivePositionBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  for (OsdControlLivePositionNode* row : m_rows)
    if (row != nullptr) row->onPageReset();
}

// Four slots share three anchors. Slot 2, for rows between the two shown ones, uses the same place
// as slot 1, so a row changing between these two fades without travelling. A missing anchor leaves
// a default matrix.
void OsdControlLivePositionBase::captureAnchors() {
  const int32_t sources[kSlots] = {kPos00, kPos01, kPos01, kPosOffscreen};
  for (int32_t i = 0; i < kSlots; ++i) {
    const KtMatrix4* node = m_places[sources[i]] != nullptr ? m_places[sources[i]]->getNodeWorldMatrix(0) : nullptr;
    m_anchors[i] = node != nullptr ? *node : KtMatrix4{};
  }
}

void OsdControlLivePositionBase::onPageUpdate(float dt) {
  const int32_t flow = osd_race::flowState();
  const bool pointsMode = osd_race::isMode(osd_race::kPointsGate) || osd_race::isMode(osd_race::kPolePosition);
  const int32_t before = m_cycle.state;
  m_cycle.step(flow == osd_race::kRunning && pointsMode, flow != osd_race::kRunning);
  // The anchors are read once per appearance, before tweenRows first needs them; if they move
  // later, the rows do not follow until the standings next appear.
  if (before == OsdVisibilityCycle::kHidden && m_cycle.state == OsdVisibilityCycle::kAppearing) captureAnchors();
  if (m_cycle.visible()) {
    readRows(dt);
    rankRows();
    assignSlots();
    tweenRows(dt);
  }
  setShown(m_cycle.visible() ? 1 : 0);
  if (!m_cycle.visible()) return;
  for (OsdControlLivePositionNode* row : m_rows)
    if (row != nullptr) row->onPageUpdate(dt);
}

void OsdControlLivePositionBase::readRows(float dt) {
  const uint32_t count = osd_race::entrantCount();
  const Entrant* target = getOsdPage() != nullptr ? getOsdPage()->getTargetEntrant() : nullptr;
  for (int32_t i = 0; i < kRows; ++i) {
    OsdControlLivePositionNode* row = m_rows[i];
    if (row == nullptr) continue;
    Entrant* entrant = static_cast<uint32_t>(i) < count ? osd_race::entrantAt(static_cast<uint32_t>(i)) : nullptr;
    // A row whose entrant is gone forgets its standing and drops out of the ranking, because the
    // reset clears active.
    if (entrant == nullptr) {
      row->onPageReset();
      continue;
    }
    row->active = true;
    row->entrant = entrant;
    if (entrant == target) row->self = true;
    row->previousShownScore = row->shownScore;
    // Negative points become 0 before the cast; otherwise -2 would turn into a huge unsigned
    // number and rank first.
    row->points = static_cast<uint32_t>(std::max(0, entrant->score.points));
    row->shownScore = entrant->raceScore != nullptr ? entrant->raceScore->displayedTotal : entrant->score.points;
    row->racePosition = static_cast<uint8_t>(std::clamp(entrant->score.position, 0, 255));
    // The running change is aged before a new one is looked for. A second change while the first
    // is still showing replaces the number but keeps the elapsed time, so the two are not added
    // up.
    if (row->scoreDelta != 0) {
      row->deltaTimer += dt;
      if (row->deltaTimer > OsdControlLivePositionNode::kPopTime) row->scoreDelta = 0, row->deltaTimer = 0.0f;
    }
    // The difference between two successive updates is what pops up: a shown score going from 10
    // to 13 gives 3.
    if (row->shownScore != row->previousShownScore)
      row->scoreDelta = static_cast<int16_t>(row->shownScore - row->previousShownScore);
  }
}

// A row's rank is the number of active rows ahead of it: more points first, then the lower race
// position, then the lower row index. The index settles full ties, so no two active rows share a
// rank, which assignSlots relies on. Points 5, 7, 5 with positions 2, 1, 1 give ranks 2, 0, 1.
void OsdControlLivePositionBase::rankRows() {
  for (int32_t i = 0; i < kRows; ++i) {
    OsdControlLivePositionNode* row = m_rows[i];
    if (row == nullptr || !row->active) continue;
    int32_t rank = 0;
    for (int32_t j = 0; j < kRows; ++j) {
      const OsdControlLivePositionNode* other = m_rows[j];
      if (j == i || other == nullptr || !other->active) continue;
      if (other->points > row->points ||
          (other->points == row->points && (other->racePosition < row->racePosition ||
                                            (other->racePosition == row->racePosition && j < i))))
        ++rank;
    }
    row->rank = static_cast<uint8_t>(rank);
  }
}

void OsdControlLivePositionBase::assignSlots() {
  int32_t targetRank = -1;
  for (OsdControlLivePositionNode* row : m_rows) {
    if (row == nullptr) continue;
    // Saved before the slot is overwritten, since tweenRows detects a move by comparing the two.
    row->previousSlot = row->slot;
    row->slot = 3;
    if (row->active && row->self && targetRank < 0) targetRank = row->rank;
  }
  // without a row of its own the viewed racer reads as row 0
  if (targetRank < 0) targetRank = m_rows[0] != nullptr && m_rows[0]->active ? m_rows[0]->rank : 0;
  // Picks the rank shown beside the leader: the viewed racer's own, or rank 1 if the viewed racer
  // leads. Viewed at rank 4, rank 0 gets slot 0, rank 4 slot 1, ranks 1 to 3 slot 2 and the rest
  // slot 3.
  const int32_t second = targetRank <= 1 ? 1 : targetRank;
  for (OsdControlLivePositionNode* row : m_rows) {
    if (row == nullptr || !row->active) continue;
    if (row->rank == 0) row->slot = 0;
    else if (row->rank == second) row->slot = 1;
  }
  for (OsdControlLivePositionNode* row : m_rows)
    if (row != nullptr && row->active && row->slot == 3 && row->rank != 0 && row->rank < second) row->slot = 2;
}

void OsdControlLivePositionBase::tweenRows(float dt) {
  const float time = osdLiveTransitionTime();
  for (OsdControlLivePositionNode* row : m_rows) {
    if (row == nullptr || !row->active) continue;
    // A change of slot restarts the tween from the row's present place, alpha and scale, so one
    // interrupted halfway turns without a jump.
    if (row->slot != row->previousSlot) {
      row->transitionTimer = time;
      row->fromPosition = row->position;
      row->toPosition = m_anchors[row->slot].col[3];
      row->fromAlpha = row->alpha;
      // Only slots 0 and 1 end up visible; rows in the other two fade out and are then hidden by
      // their own update.
      row->targetAlpha = row->slot <= 1 ? 1.0f : 0.0f;
      row->fromScale = row->scale;
      row->targetScale = row->slot == 0 ? 1.2f : 1.0f;
      // without a tween time the row lands at once rather than never
      if (!(time > 0.0f)) row->alpha = row->targetAlpha, row->scale = row->targetScale, row->position = row->toPosition;
    }
    // Skips rows at rest. A timer started from a time of 0 also stops here, before the division by
    // time.
    if (row->transitionTimer <= 0.0f) continue;
    row->transitionTimer = std::max(0.0f, row->transitionTimer - dt);
    // With a time of 0.5 and 0.4 left, p is 0.2, so a row growing from 1.0 to 1.2 is at 1.04. The
    // clamp to 0 above makes the last step give exactly 1.
    const float p = 1.0f - row->transitionTimer / time;
    row->alpha = row->fromAlpha + (row->targetAlpha - row->fromAlpha) * p;
    row->scale = row->fromScale + (row->targetScale - row->fromScale) * p;
    row->position = osdLerp(row->fromPosition, row->toPosition, p);
  }
}

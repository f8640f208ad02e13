// The race progress bar: visibility, the slide beside the goals bar and the racers' markers.
#include "hud/controls/osd_control_progress.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_settings.h"
#include "hud/controls/osd_race_view.h"
#include "hud/op_hud.h"
#include "hud/osd_page_manager.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"

#include <algorithm>
#include <cstdio>

namespace {
// Moves a bar of racer markers through three steps per frame: the visibility cycle, the slide that
// makes room for the goals bar, and the placing of each marker. Slide times are kept in seconds
// and come from frame numbers in the goals bar's tuning values, which must be loaded before a page
// reset reads them. Each marker is tied to an entrant by index and set between the bar's two end
// points by lap fraction. A marker then shows either a head with a team arrow or a dot, depending
// on whether the entrant has a player.
constexpr float kOsdFramesPerSecond = 60.0f;
// The index under which updateSlide asks the HUD page for the goals bar.
constexpr int32_t kOsdGoalsBarElement = 3;
// The order has to match the node's Child enum, because the found position is used directly as the
// child's index.
const char* const kOsdProgressNodeChildren[OsdControlProgressNode::kChildren] = {"dot", "arrow", "head"};
// The first three names fill m_parts and the rest m_markers, so "marker1" at position 3 becomes
// marker 0.
const char* const kOsdProgressChildren[OsdControlProgressBase::kChildren] = {
    "anim",    "start",   "end",     "marker1", "marker2", "marker3",
    "marker4", "marker5", "marker6", "marker7", "marker8"};
const char* const kOsdTeamArrows[4] = {"TeamArrow.Red", "TeamArrow.Marine", "TeamArrow.DarkYellow", "TeamArrow.Green"};
struct OsdProgressValues {
  const GameValueEntry* startFrame = nullptr;
  const GameValueEntry* endFrame = nullptr;
  const GameValueEntry* animSpeed = nullptr;
} g_osdProgressValues;

// Frame 30 becomes 0.5 seconds.
float osdSlideStart() { return GameValueFloat::readEntryNumber(g_osdProgressValues.startFrame) / kOsdFramesPerSecond; }
float osdSlideEnd() { return GameValueFloat::readEntryNumber(g_osdProgressValues.endFrame) / kOsdFramesPerSecond; }

// Teams are numbered from 1; a racer in none, or in a team past the four colours, gets white.
const char* osdTeamArrow(const Entrant& entrant) {
  // A remote entrant without network setup data is treated as having no known team and gets the
  // white arrow.
  const bool known = entrant.getNetworkSetupEntrant() != nullptr || !entrant.isRemote();
  if (!known || entrant.team < 1 || entrant.team > 4) return "TeamArrow.White";
  return kOsdTeamArrows[entrant.team - 1];
}
}  // namespace

void OsdControlProgressNode::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdProgressNodeChildren, kChildren, nameHash);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void OsdControlProgressNode::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  // Showing the marker leaves its parts alone, since placeMarker decides for each part whether it
  // appears.
  if (shown == 0)
    for (UiControl* child : m_children) ui_children::show(child, false);
}

void OsdControlProgressNode::setArrow(const char* overrideName) {
  ui_children::show(m_children[kArrow], overrideName != nullptr);
  if (overrideName != nullptr) ui_children::overrideName(m_children[kArrow], overrideName);
}

void OsdControlProgressNode::setDot(const char* overrideName) {
  ui_children::show(m_children[kDot], overrideName != nullptr);
  if (overrideName != nullptr) ui_children::overrideName(m_children[kDot], overrideName);
}

void OsdControlProgressNode::setHead(const char* overrideName, const char* category, const char* folder,
                                     const char* image, const char* picture, bool headsDisabled) {
  UiControl* head = m_children[kHead];
  // Tested first, so disabled heads stay hidden even when a look and a picture are given.
  if (headsDisabled) return ui_children::show(head, false);
  ui_children::show(head, overrideName != nullptr);
  if (head == nullptr || overrideName == nullptr) return;
  head->setOverrideName(overrideName);
  if (picture != nullptr) {
    // The texture call gets the marker's own copy, so it does not depend on how long the caller's
    // string lives. Text past 2047 characters is cut off and still terminated.
    std::snprintf(m_picture, sizeof(m_picture), "%s", picture);
    head->setTexture(category, m_picture, 128, 128);
  } else {
    head->setTextureParams(category, folder, image);
  }
}

void OsdControlProgressBase::loadClassTweakables() {
  g_osdProgressValues.startFrame = GameValueDatabase::findValue("osd.goals.startFrame");
  g_osdProgressValues.endFrame = GameValueDatabase::findValue("osd.goals.endFrame");
  g_osdProgressValues.animSpeed = GameValueDatabase::findValue("osd.goals.animSpeed");
}

void OsdControlProgressBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kOsdProgressChildren, kChildren, nameHash);
  if (slot < 0) return;
  if (slot < kFirstMarker) return ui_children::bind(*this, m_parts[slot], child);
  // a marker of another class cannot take a racer: left unbound
  auto* marker = dynamic_cast<OsdControlProgressNode*>(child);
  m_markers[slot - kFirstMarker] = marker;
  if (marker != nullptr) marker->setOwnerPage(getOwnerPage());
}

void OsdControlProgressBase::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  // a hidden bar hides "anim" through its parent
  ui_children::show(m_parts[kAnim], true);
}

// Starts at rest in the normal position, as if the goals bar were down; updateSlide moves the bar
// away if it is up.
void OsdControlProgressBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  m_slide = kIn;
  m_slideTime = osdSlideStart();
}

// A four-state machine: two resting states that watch the goals bar and two moving ones that run
// to their end. A change of the goals bar during a slide is acted on once that slide has finished.
void OsdControlProgressBase::updateSlide(float dt) {
  const auto* hud = dynamic_cast<const OP_Hud*>(getOsdPage());
  const OsdControl* goals = hud != nullptr ? hud->getControl(kOsdGoalsBarElement) : nullptr;
  const int32_t goalsState = goals != nullptr ? goals->getCycleState() : 0;
  // A goals bar that is disappearing still counts as up, so this bar waits until it has gone
  // before sliding back.
  const bool goalsUp = goalsState == OsdVisibilityCycle::kShown || goalsState == OsdVisibilityCycle::kDisappearing;
  const float speed = GameValueFloat::readEntryNumber(g_osdProgressValues.animSpeed);
  switch (m_slide) {
    case kOut:
      // The slide back plays the same animation in reverse, from the end time down to the start
      // time.
      if (!goalsUp) m_slide = kSlidingIn, m_slideTime = osdSlideEnd();
      break;
    case kSlidingIn:
      m_slideTime -= speed * dt;
      // The time is pinned to the exact limit, so a long frame cannot carry the animation past it.
      if (m_slideTime <= osdSlideStart()) m_slideTime = osdSlideStart(), m_slide = kIn;
      break;
    case kIn:
      if (goalsUp) m_slide = kSlidingOut, m_slideTime = osdSlideStart();
      break;
    // The remaining state, kSlidingOut.
    default:
      m_slideTime += speed * dt;
      if (m_slideTime >= osdSlideEnd()) m_slideTime = osdSlideEnd(), m_slide = kOut;
      break;
  }
}

// Uses the distance covered since the current lap began, divided by the lap length, and treats a
// finished race as a full bar.
float OsdControlProgressBase::lapFraction(const Entrant& entrant) {
  const TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  const TrackSpace* space = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  if (space == nullptr || entrant.kart == nullptr) return 0.0f;
  const float length = space->getVolumeListLength(0, 0);
  const int32_t lap = entrant.kart->getRacePosition().lap;
  // In these four modes the lap count is not compared with the race's lap setting, so their
  // markers are not held at the end.
  const bool lapRace = !osd_race::isMode(osd_race::kElimination) && !osd_race::isMode(osd_race::kTimeTrial) &&
                       !osd_race::isMode(osd_race::kPolePosition) && !osd_race::isMode(osd_race::kPointsGate);
  const RaceSettings* settings = osd_race::settings();
  // With 3 laps set, lap 4 means the racer has finished. Without this the marker would jump back
  // to the start of the bar.
  if (lapRace && settings != nullptr && lap > static_cast<int32_t>(settings->laps)) return 1.0f;
  // a track without a lap length has no fraction to show
  if (lap < 1 || !(length > 0.0f)) return 0.0f;
  // The distance already includes one full length when lap 1 begins. With a length of 1000, lap 2
  // and a distance of 2250, the fraction is 250 / 1000 = 0.25.
  const float f = (entrant.kart->getRacePosition().raceDistance - length * static_cast<float>(lap)) / length;
  return std::clamp(f, 0.0f, 1.0f);
}

void OsdControlProgressBase::onPageUpdate(float dt) {
  const int32_t flow = osd_race::flowState();
  // The bar does not ask to appear in points gate races.
  m_cycle.step(flow == osd_race::kRunning && !osd_race::isMode(osd_race::kPointsGate), flow != osd_race::kRunning);
  // Runs before the visibility test, so the slide keeps up with the goals bar even while this bar
  // is hidden.
  updateSlide(dt);
  setShown(m_cycle.visible() ? 1 : 0);
  if (!m_cycle.visible()) return;
  ui_children::frame(m_parts[kAnim], m_slideTime);
  const KtMatrix4* start = m_parts[kStart] != nullptr ? m_parts[kStart]->getNodeWorldMatrix(0) : nullptr;
  const KtMatrix4* end = m_parts[kEnd] != nullptr ? m_parts[kEnd]->getNodeWorldMatrix(0) : nullptr;
  // Without both end points there is no line to place markers on, so they are left as they were.
  if (start == nullptr || end == nullptr) return;
  const uint32_t count = osd_race::entrantCount();
  for (int32_t i = 0; i < kMarkers; ++i) {
    OsdControlProgressNode* marker = m_markers[i];
    if (marker == nullptr) continue;
    // Markers beyond the number of entrants get null and are hidden below.
    Entrant* entrant = static_cast<uint32_t>(i) < count ? osd_race::entrantAt(static_cast<uint32_t>(i)) : nullptr;
    if (entrant == nullptr) {
      marker->setShown(0);
      continue;
    }
    // Has to come before placeMarker, which then chooses the visible parts.
    marker->setShown(1);
    placeMarker(*marker, *entrant, *start, *end);
  }
}

void OsdControlProgressBase::placeMarker(OsdControlProgressNode& marker, Entrant& entrant, const KtMatrix4& start,
                                         const KtMatrix4& end) {
  KtMatrix4 world;
  // Fraction 0 gives the start point's matrix and 1 the end point's.
  UiCommon::lerpMatrix(world, start, end, lapFraction(entrant));
  KtMatrix4 placed;
  marker.getOffsetMatrix(placed, &world);
  marker.setOverrideName("ProgressBar.Position");
  marker.setMatrix(placed);
  // Both branches set the dot, head and arrow, so a marker whose index passes from a player to an
  // AI racer keeps nothing of its former look.
  if (entrant.player != nullptr) {
    const OsdPageManager* manager = getOsdPage() != nullptr ? getOsdPage()->getManager() : nullptr;
    UiImageRef head;
    // Stays null unless the lookup supplies a picture; setHead then falls back to the folder and
    // image.
    const char* picture = nullptr;
    UiCommon::getDriverHeadImage(entrant, head, &picture);
    marker.setDot(nullptr);
    marker.setHead(UiCommon::getDefaultDummyName(), head.silhouette, head.folder, head.image, picture,
                   manager != nullptr && manager->areProgressBarHeadsDisabled());
    marker.setArrow(osdTeamArrow(entrant));
  } else {
    // The red dot marks an AI racer already eliminated in an elimination race.
    const bool flagged = osd_race::isMode(osd_race::kElimination) && entrant.kart != nullptr &&
                         entrant.kart->getProgress().eliminated != 0;
    marker.setDot(flagged ? "AiDot.Red" : "AiDot.White");
    marker.setHead(nullptr, nullptr, nullptr, nullptr, nullptr, false);
    marker.setArrow(nullptr);
  }
}

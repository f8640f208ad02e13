// The player id tags: which karts get one, their projection and fade, the two nearest, the blend.
#include "hud/osd_control_id.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "ui/common/ui_common.h"

#include <algorithm>
#include <utility>

namespace {
// Gives each entrant slot its own tag node and rebuilds the tags every visible frame in three
// passes. The first projects each kart and sets the node's opacity from its position, the second
// scales that opacity so the two nearest tags stand out, and the third writes the result to the
// node's children. The passes depend on this order: the nearest can be picked only once every
// distance is known, and drawing earlier would use unscaled opacities. Blend and confetti fade are
// the values that build up from frame to frame.
const char* const kIdNodeChildren[OsdControlIdNode::kChildren] = {"text", "background", "gloss"};
const char* const kIdChildren[OsdControlIdBase::kChildren] = {"id1", "id2", "id3", "id4", "id5",
                                                              "id6", "id7", "id8", "id_other"};

float idValue(const char* name) { return GameValueFloat::readEntryNumber(GameValueDatabase::findValue(name)); }

// A team past the four players and the empty slot shows as the empty slot.
const char* playerSlotLabel(int32_t team) {
  const char* key = UiCommon::getPlayerSlotKey(team);
  return key != nullptr ? key : UiCommon::getPlayerSlotKey(4);
}
}  // namespace

OsdControlIdNode::OsdControlIdNode(KtIUIServices* provider) : OsdControlParts(provider, kTypeCode, kIdNodeChildren) {}

// The blend goes to 0 as well, so a tag that returns has to fade in again from nothing.
void OsdControlIdNode::onPageReset() {
  setShown(0);
  entrant = nullptr;
  screen = KtVector4{10.0f, 10.0f, 0.0f, 0.0f};
  distance = centreDistance = opacity = fadeOpacity = blend = targetBlend = 0.0f;
}

void OsdControlIdNode::onPageUpdate(float) {
  // A hidden node keeps its last matrix and texts.
  if (getShown() == 0) return;
  m_overrideName = "GameIdPin.Position";
  const OsdViewportLayout* layout = getOsdPage() != nullptr ? getOsdPage()->getViewportLayout() : nullptr;
  if (layout != nullptr && getDisplayElement(0) != nullptr)
    layout->buildPlacementMatrix(getDisplayElement(0), screen, angle, scale * overallScale, m_matrix, 1);
  for (int32_t child = 0; child < kChildren; ++child) alpha(child, opacity);
  // The placement and opacity above still apply without a network entry; only the team's frame and
  // label are left as they were.
  if (entrant == nullptr || entrant->getNetworkSetupEntry() == nullptr) return;
  const int32_t team = entrant->team;
  for (int32_t child = 0; child < kChildren; ++child) frame(child, UiCommon::getStateFrameTime(team));
  ui_children::text(m_children[kText], playerSlotLabel(team), true);
}

OsdControlIdBase::OsdControlIdBase(KtIUIServices* provider) : OsdControlParts(provider, kTypeCode, kIdChildren) {}

void OsdControlIdBase::loadTweakables() {
  OsdMarkerLimits& l = tweaks.limits;
  l.coneRadiusMax = idValue("osd.ingameid.coneRadiusMax");
  l.coneRadiusMin = idValue("osd.ingameid.coneRadiusMin");
  l.farDepthMax = idValue("osd.ingameid.farDepthMax");
  l.farDepthMin = idValue("osd.ingameid.farDepthMin");
  l.nearDepthMax = idValue("osd.ingameid.nearDepthMax");
  l.nearDepthMin = idValue("osd.ingameid.nearDepthMin");
  l.scaleNearLimit = idValue("osd.ingameid.scaleNearLimit");
  l.scaleFarLimit = idValue("osd.ingameid.scaleFarLimit");
  tweaks.kartOffset[0] = idValue("osd.ingameid.kartOffsetX");
  tweaks.kartOffset[1] = idValue("osd.ingameid.kartOffsetY");
  tweaks.kartOffset[2] = idValue("osd.ingameid.kartOffsetZ");
  tweaks.heightAboveKart = idValue("osd.ingameid.heightAboveKart");
  tweaks.overallScale = idValue("osd.ingameid.overallScale");
  tweaks.confettiFadeSpeed = idValue("osd.misc.confettiFadeSpeed");
}

OsdControlIdNode* OsdControlIdBase::getNode(int32_t index) const {
  // A child of another type yields null just like an index out of range, so callers need only the
  // one test.
  return index >= 0 && index < kNodes ? dynamic_cast<OsdControlIdNode*>(m_children[index]) : nullptr;
}

// Hiding reaches every child, but showing does not: which tags appear is left to placeNode().
void OsdControlIdBase::setShown(uint8_t shown) {
  OsdControl::setShown(shown);
  if (shown == 0)
    for (UiControl* child : m_children) ui_children::show(child, false);
}

void OsdControlIdBase::onPageUpdate(float dt) {
  const OsdRaceState& state = race();
  const Entrant* viewed = target();
  if (viewed == nullptr) return;
  // The tags go away as soon as the viewed entrant has finished, even while the race runs on for
  // others.
  const bool racing = state.raceFlowState == OsdRaceState::kRaceRunning && viewed->score.finished == 0;
  m_cycle.step(racing, !racing);
  setShown(m_cycle.visible() ? 1 : 0);
  if (!m_cycle.visible()) return;

  const float confetti = tweaks.confettiFadeSpeed * dt;
  // Moves down while the balloon value is set and back up afterwards, staying within 0 and 1. With
  // a speed of 2 and dt 0.1 each frame changes it by 0.2, so a full fade takes five frames.
  m_confettiFade = std::clamp(m_confettiFade + (viewed->powerupStatus.balloon != 0 ? -confetti : confetti), 0.0f, 1.0f);
  const OsdViewportLayout* layout = getOsdPage()->getViewportLayout();
  // slots 8 and above get no tag
  for (int32_t i = 0; i < kNodes; ++i)
    if (OsdControlIdNode* node = getNode(i)) placeNode(*node, state.entrants[i], layout);
  // Needs the distances and fresh opacities of all nodes, so it cannot be merged into the loop
  // above.
  selectNearest(dt);
  for (int32_t i = 0; i < kNodes; ++i)
    if (OsdControlIdNode* node = getNode(i)) node->onPageUpdate(dt);
}

void OsdControlIdBase::placeNode(OsdControlIdNode& node, const Entrant* entrant, const OsdViewportLayout* layout) {
  const Kart* kart = entrant != nullptr ? entrant->kart : nullptr;
  float distance = 0.0f;
  // The order of the tests matters: the kart's transform is read only once the kart and layout are
  // known to exist. The viewed entrant gets no tag of its own.
  const bool tagged = kart != nullptr && entrant->player != nullptr && entrant != target() && layout != nullptr &&
                      layout->getVisibleDistance(*kart->getWorldTransform(), distance, 0.0f, tweaks.limits.farDepthMax);
  if (!tagged) {
    // a node that had a tag fades from where it was; one that never had one stays reset
    node.onPageReset();
    return;
  }
  node.entrant = entrant;
  node.distance = distance;
  node.setShown(1);
  const KtMatrix4& world = *kart->getWorldTransform();
  KtMatrix4 anchor;
  // Starts from the kart's position and adds its own axes scaled by the offset, so the anchor
  // turns with the kart. An offset of (0, 1, 0) adds the second axis once.
  anchor.col[3] = world.col[3];
  for (int32_t axis = 0; axis < 3; ++axis) {
    anchor.col[3].x += world.col[axis].x * tweaks.kartOffset[axis];
    anchor.col[3].y += world.col[axis].y * tweaks.kartOffset[axis];
    anchor.col[3].z += world.col[axis].z * tweaks.kartOffset[axis];
  }
  KtMatrix4 up = anchor;
  // The second point is raised along the world's vertical, not the kart's, so the height stays
  // upright when the kart leans. The pair gives the tag's screen position and its angle.
  up.col[3].y += tweaks.heightAboveKart;
  if (!layout->projectPair(anchor, up, node.screen, node.angle)) {
    // A failed projection clears the node, so it takes no part in the choice of the nearest.
    node.onPageReset();
    return;
  }
  node.overallScale = tweaks.overallScale;
  // Written anew for each tagged node every frame, which is why selectNearest() can multiply it
  // without the factors piling up.
  node.opacity = node.fadeOpacity =
      OsdViewportLayout::computeMarkerFade(node.screen, distance, tweaks.limits, node.scale, node.centreDistance);
  const OsdRaceState& state = race();
  // Zero opacity hides the tag of a kart that has a perk marker and also keeps it from using up
  // one of the two nearest places.
  for (const Entrant* marked : state.perkMarkers)
    if (marked == entrant) node.opacity = node.fadeOpacity = 0.0f;
}

void OsdControlIdBase::selectNearest(float dt) {
  OsdControlIdNode* order[kNodes] = {};
  int32_t count = 0;
  for (int32_t i = 0; i < kNodes; ++i) {
    OsdControlIdNode* node = getNode(i);
    if (node == nullptr) continue;
    // Every node is aimed at 0 first, so one that drops out of the nearest two fades out without
    // being tracked.
    node->targetBlend = 0.0f;
    if (node->getShown() != 0 && node->entrant != nullptr && node->fadeOpacity > 0.0f) order[count++] = node;
  }
  // nearest first, slot order between equal distances; an insertion sort of eight allocates nothing
  for (int32_t i = 1; i < count; ++i)
    for (int32_t j = i; j > 0 && order[j]->distance < order[j - 1]->distance; --j) std::swap(order[j], order[j - 1]);
  // With distances 30, 10 and 20 the tags at 10 and 20 aim for 1 and the one at 30 for 0. A single
  // candidate is handled by the count test.
  for (int32_t i = 0; i < count && i < 2; ++i) order[i]->targetBlend = 1.0f;
  for (int32_t i = 0; i < kNodes; ++i) {
    OsdControlIdNode* node = getNode(i);
    if (node == nullptr) continue;
    // A full blend takes half a second: at dt 0.1 the step is 0.2.
    const float step = 2.0f * dt;
    // The min and max stop the blend exactly at its target, so it cannot swing back and forth
    // around it.
    node->blend = node->blend < node->targetBlend ? std::min(node->blend + step, node->targetBlend)
                                                  : std::max(node->blend - step, node->targetBlend);
    // Both fades multiply: a blend of 0.5 at a confetti fade of 0.5 leaves a quarter of the
    // opacity.
    const float h = node->blend * m_confettiFade;
    node->opacity *= h;
    node->fadeOpacity *= h;
  }
}

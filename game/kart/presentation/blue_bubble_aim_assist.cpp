// The aim guide: its nodes, their showing and hiding, and the row's layout along the ground.
#include "kart/presentation/blue_bubble_aim_assist.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "kart/kart.h"
#include "kart/kart_physics.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart_system.h"
#include "kart/weapon_ray_cast.h"
#include "track/surface_material_properties.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_text.h"

#include <cfloat>
#include <new>

namespace {
// Lays a row of models along the ground ahead of a kart. initialise reads the tuning and builds
// the nodes, show and hide set active, and update, which does nothing while active is 0, walks a
// point forward from the kart and sets the nodes down one step apart. The point and its up vector
// carry over from node to node, so a step starts from the surface last found. Rays go to the
// physics world unless setGroundProbe has supplied another probe.
bool physicsProbe(void* context, const KtVector4& from, const KtVector4& to, BlueBubbleAimAssist::GroundHit& out) {
  WeaponRayHit hit;
  if (!weaponCastRay(static_cast<KtPhysicsWorld*>(context), from, to, kStaticWorldOnly, hit)) return false;
  out.position = hit.position;
  out.normal = hit.normal;
  out.driveable = hit.driveable();
  return true;
}

// A number of the game values (an int read as a float); 0 when missing.
float tuningValue(const char* key) { return GameValueFloat::readEntryNumber(GameValueDatabase::findValue(key)); }
} // namespace

const KtMatrix4& BlueBubbleAimAssist::hiddenTransform() {
  static const KtMatrix4 hidden = [] {
    KtMatrix4 m;
    m.col[3] = {5e37f, 5e37f, 5e37f, 1.0f};
    return m;
  }();
  return hidden;
}

BlueBubbleAimAssist::BlueBubbleAimAssist(KtPhysicsWorld* world, KtIAllocPool* pool)
    : allocator(pool != nullptr ? pool : &KtMemorySystem::getDefault()), physicsWorld(world) {}

BlueBubbleAimAssist::~BlueBubbleAimAssist() { destroyNodes(); }

void BlueBubbleAimAssist::initialise(Kart* owner) {
  // The cast drops the fraction, so 5.9 gives 5 nodes; a missing key reads as 0 and leaves the
  // guide without nodes.
  tuning.nodeCount = static_cast<int32_t>(tuningValue("team_modifiers.BlueBubbleAimAssist.nodeCount"));
  tuning.nodeSpacing = tuningValue("team_modifiers.BlueBubbleAimAssist.nodeSpacing");
  tuning.groundDistance = tuningValue("team_modifiers.BlueBubbleAimAssist.groundDistance");
  tuning.nodeScale = tuningValue("team_modifiers.BlueBubbleAimAssist.nodeScale");
  tuning.contactSize = tuningValue("team_modifiers.BlueBubbleAimAssist.contactSize");
  tuning.firstNodeOffset = tuningValue("team_modifiers.BlueBubbleAimAssist.firstNodeOffset");
  kart = owner;
  destroyNodes();
  if (tuning.nodeCount <= 0) return;
  void* memory = allocator->allocateAligned(sizeof(Node) * static_cast<uint32_t>(tuning.nodeCount), alignof(Node));
  // After a failed allocation nodes is still null and nodeCount 0, so the loops in show, hide and
  // update run over nothing.
  if (memory == nullptr) {
    KtLog::warning("GAME", "Aim guide: no room for %d nodes\n", tuning.nodeCount);
    return;
  }
  nodes = static_cast<Node*>(memory);
  nodeCount = static_cast<uint32_t>(tuning.nodeCount);
  for (uint32_t i = 0; i < nodeCount; ++i) createNode(i);
}

void BlueBubbleAimAssist::createNode(uint32_t index) {
  // The memory is raw, so the node is constructed in place and needs the explicit destructor call
  // in destroyNodes.
  Node* node = new (&nodes[index]) Node();
  node->transform = hiddenTransform();
  KartSystem* system = KartSystem::get();
  KtWorldObjectControlModule* control = system != nullptr ? system->worldObjectControl : nullptr;
  // spawn returns 0 on success. A node without a model still counts and is laid out like the
  // others.
  if (control != nullptr && node->model.spawn(control, "RenderModel", Utils::md5NameHash(kNodeModel)) == 0) node->model.place(node->transform);
}

void BlueBubbleAimAssist::destroyNodes() {
  for (uint32_t i = 0; i < nodeCount; ++i) nodes[i].~Node();
  if (nodes != nullptr) (void)allocator->deallocate(nodes);
  nodes = nullptr;
  nodeCount = 0;
}

void BlueBubbleAimAssist::place(Node& node, const KtMatrix4& transform) {
  node.transform = transform;
  node.model.place(transform);
}

// Moves nothing: a node hidden earlier is still at hiddenTransform until the next update lays it
// out.
void BlueBubbleAimAssist::show() {
  active = 1;
  for (uint32_t i = 0; i < nodeCount; ++i) nodes[i].visible = true, nodes[i].model.setVisible(true);
}

void BlueBubbleAimAssist::hideFrom(uint32_t first) {
  for (uint32_t i = first; i < nodeCount; ++i) {
    nodes[i].visible = false;
    nodes[i].model.setVisible(false);
    place(nodes[i], hiddenTransform());
  }
}

void BlueBubbleAimAssist::hide() {
  active = 0;
  hideFrom(0);
}

bool BlueBubbleAimAssist::probe(const KtVector4& from, const KtVector4& to, GroundHit& out) const {
  out = GroundHit();
  return m_probe != nullptr ? m_probe(m_probeContext, from, to, out) : physicsProbe(physicsWorld, from, to, out);
}

void BlueBubbleAimAssist::update() {
  if (active == 0 || kart == nullptr) return;
  // active stays 1 here, so the row returns by itself with the first update after state 1 ends.
  if (kart->getStates().isActive(1)) {
    hideFrom(0);
    return;
  }
  const KtMatrix4& k = *kart->getWorldTransform();
  KtVector4 p = Utils::add(k.col[3], Utils::scale(k.col[2], tuning.firstNodeOffset));
  KtVector4 u = k.col[1];
  const KtVector4 s = k.col[0];
  // The ray is contactSize long and centred on p: a size of 2 runs from 1 above to 1 below along
  // u, and ground further off counts as a miss.
  const float half = tuning.contactSize * 0.5f;
  for (uint32_t i = 0; i < nodeCount; ++i) {
    GroundHit hit;
    // On a miss p and u keep their last values, so the row carries on over a gap in the direction
    // it had.
    if (probe(Utils::add(p, Utils::scale(u, half)), Utils::sub(p, Utils::scale(u, half)), hit)) {
      // Starting again from the hit point keeps the groundDistance lift from adding up node by
      // node.
      p = Utils::add(hit.position, Utils::scale(hit.normal, tuning.groundDistance));
      u = hit.normal;
      if (!hit.driveable) {
        // This also takes away nodes from i onwards that an earlier update had laid out.
        hideFrom(i);
        return;
      }
    }
    KtVector4 side{1.0f, 0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f, 0.0f}, forward{0.0f, 0.0f, 1.0f, 0.0f};
    if (kart->getAimTarget() != nullptr) {
      forward = Utils::normalise(Utils::sub(kart->getAimTarget()->getWorldTransform()->col[3], p));
      const KtVector4 r = forward.y < FLT_EPSILON ? Utils::normalise(KtVector4{0.1f, 1.0f, 0.1f, 0.0f}) : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
      side = Utils::cross(r, forward);
      up = Utils::cross(forward, side);
    }
    // one spacing along the ground, square to the kart's side
    p = Utils::add(p, Utils::scale(Utils::cross(s, u), tuning.nodeSpacing));
    // p has already moved on, so node 0 stands firstNodeOffset plus nodeSpacing ahead: on flat
    // ground 2 and 3 give 5, then 8 for node 1.
    KtMatrix4 m;
    m.col[0] = Utils::scale(side, tuning.nodeScale);
    m.col[1] = Utils::scale(up, tuning.nodeScale);
    m.col[2] = Utils::scale(forward, tuning.nodeScale);
    m.col[3] = {p.x, p.y, p.z, 1.0f};
    nodes[i].visible = true;
    nodes[i].model.setVisible(true);
    place(nodes[i], m);
  }
}

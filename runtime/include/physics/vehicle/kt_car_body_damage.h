// The dentable body of a simulated car: a coarse lattice of nodes over the body with rest
// lengths between neighbours, node strengths and crush limits from the damage description's
// strength boxes, graded impacts and the per-quarter deformation they leave. Also the car's
// detachable parts.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

struct KtCarDamageDescription;

struct KtCarBodyLink {
  uint16_t a = 0;
  uint16_t b = 0;
  float restLength = 0.0f;
};

struct KtCarBodyNode {
  KtVector4 current;  // w: the node's condition, 1 intact
  KtVector4 rest;
  KtVector4 crush;    // how far the node may move from rest per axis; w 1
  float strength = 0.0f;
};

// What the contact handling knows of one impact, in the car's frame.
struct KtCarBodyImpact {
  float impactSpeed = 0.0f;     // metres per second, already capped against light bodies
  KtVector4 localPoint;         // contact point in the car's frame
  float carMass = 0.0f;
  float defaultSoftness = 0.0f; // the world's contact softness
  bool sameGroup = false;       // the partner is one of the car's own group
};

class KtCarBodyDamage {
public:
  static constexpr uint32_t kMaxNodes = 400;
  static constexpr uint32_t kMaxLinks = 1200;
  static constexpr uint32_t kHistory = 10;

  KtCarBodyDamage() { init(); }

  // Zeroes the object: no lattice, marker -1, scales 0.75, node spacing 1.
  void init();
  void clear() { init(); }
  // Sizes the lattice; refuses more than 400 nodes or an axis without nodes (34, logged).
  [[nodiscard]] KtErrorCode configure(const KtCarDamageDescription* description, const KtVector4& origin, float spacing,
                                      uint32_t nx, uint32_t ny, uint32_t nz);
  // One link at the nodes' present distance; refuses a 1201st link or a node outside the
  // lattice (34, logged).
  [[nodiscard]] KtErrorCode addLink(uint32_t a, uint32_t b);
  // Links every node to its next neighbour along x, y and z.
  [[nodiscard]] KtErrorCode linkNeighbours();

  void fillLattice();
  // Back to the undamaged body; with state 1 the strengths are rebuilt and settled first.
  void reset();
  // Node strengths and crush extents from the description's strength boxes.
  void build();
  // Keeps nodes within their crush extents, wears the condition by link strain and takes
  // the present lengths as the links' rest lengths.
  void settle();
  // Pushes the nodes near a car-frame point along push (car frame), weighted by their
  // strengths and the impact level, never past their crush extents; a node that moved asks
  // the car to rebuild what follows the body.
  void dent(const KtVector4& localPoint, const KtVector4& push, float level);
  // True once after the body changed shape: the hull and the wheel profiles follow it.
  bool takeRebuildRequest() {
    const bool asked = m_rebuildRequest != 0;
    m_rebuildRequest = 0;
    return asked;
  }

  void coolDown(float dt);
  void advanceImpactHistory();
  void updateImpactState();
  // point moved by the trilinear blend of its cell's corner displacements.
  KtVector4 displacePoint(const KtVector4& point) const;
  // Grades one impact, records it and answers the contact softness for the car's side.
  float handleImpact(const KtCarBodyImpact& impact, bool* flagContact);
  // The impact level of a speed in metres per second (the table runs 0 to 150 mph).
  static float impactLevelForSpeed(float speed);
  // The overlap volume of an axis-aligned cell with an oriented box (centre, axes scaled
  // by the half extents).
  static float boxCellOverlap(const KtVector4& cellMin, const KtVector4& cellMax, const KtVector4& centre,
                              const KtVector4 halfAxes[3]);

  int32_t getState() const { return m_state; }
  void setState(int32_t state) { m_state = state; }
  bool isPresent() const { return m_present != 0; }
  uint8_t getSecondState() const { return m_secondState; }
  bool isImpactActive() const { return m_impactActive != 0; }
  float getImpactLevel() const { return m_impactLevel; }
  float getQuadrant(uint32_t i) const { return m_quadrant[i & 3]; }
  uint32_t getNodeCount() const { return m_nx * m_ny * m_nz; }
  uint32_t getLinkCount() const { return m_linkCount; }
  KtCarBodyNode& node(uint32_t i) { return m_nodes[i < kMaxNodes ? i : 0]; }
  const KtCarBodyNode& node(uint32_t i) const { return m_nodes[i < kMaxNodes ? i : 0]; }
  const KtCarBodyLink& link(uint32_t i) const { return m_links[i < kMaxLinks ? i : 0]; }
  uint32_t index(uint32_t k, uint32_t j, uint32_t i) const { return k + m_nx * (j + i * m_ny); }
  void setCoolDownStart(float seconds) { m_coolDownStart = seconds; }
  float getHistory(uint32_t i) const { return m_history[i % kHistory]; }

private:
  float largestHistory() const;
  float strengthNear(const KtVector4& p) const;

  KtCarBodyLink m_links[kMaxLinks];
  uint32_t m_linkCount = 0;
  KtCarBodyNode m_nodes[kMaxNodes];
  uint8_t m_nodeBytes[kMaxNodes] = {};
  uint32_t m_nx = 0, m_ny = 0, m_nz = 0;
  float m_spacing = 1.0f;
  KtVector4 m_origin;
  KtVector4 m_boundsMin, m_boundsMax;
  float m_scaleOwnGroup = 0.75f;
  float m_scaleOther = 0.75f;
  float m_impactLevel = 0.0f;
  float m_coolDown = 0.0f;
  float m_coolDownStart = 0.0f;
  int32_t m_marker = -1;
  int32_t m_state = 0;
  uint8_t m_present = 0;
  uint8_t m_secondState = 0;
  uint8_t m_impactActive = 0;
  uint8_t m_rebuildRequest = 0;
  float m_quadrant[4] = {};
  float m_history[kHistory] = {};
  uint32_t m_historyIndex = 0;
  uint8_t m_switches[4] = {};
  const KtCarDamageDescription* m_description = nullptr;
};

// The car's detachable parts; a part in state 2 or 3 is coming off, 4 is gone.
class KtCarParts {
public:
  static constexpr uint32_t kMaxParts = 14;

  void init();
  bool anyComingOff() const;
  // Moves every part that is coming off one state on; the changed flag marks a part whose
  // state changed to anything but gone.
  void stepAll();

  uint32_t count = 0;
  struct Part {
    int32_t state = 0;
    uint8_t changed = 0;
  } parts[kMaxParts];
  float values[4] = {0.1f, 0.1f, 0.1f, 0.1f};
};

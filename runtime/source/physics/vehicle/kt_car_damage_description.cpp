// Reading a car's damage description and measuring its hull from the collision mesh.
#include "physics/vehicle/kt_car_damage_description.h"

#include "base/core/kt_log.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "physics/collision/kt_physics_math.h"
#include "physics/collision/kt_physics_primitives.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// A return of 0 from the node means the value was read. In all other cases, a null element
// included, out keeps what it held, so callers set the default first and read over it.
void readFloat(const KtIXmlTreeNode* e, const char* name, float& out) {
  float value;
  if (e != nullptr && e->getAttributeFloat(name, value) == 0) out = value;
}

void readInt(const KtIXmlTreeNode* e, const char* name, int32_t& out) {
  int32_t value;
  if (e != nullptr && e->getAttributeInt32(name, value) == 0) out = value;
}

// Up to count numbers of a blank-separated text; the places it does not fill keep their values.
void readNumbers(const KtIXmlTreeNode* e, const char* name, float* out, uint32_t count) {
  const char* text = e != nullptr ? e->getAttributeValue(name) : nullptr;
  if (text == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    char* end = nullptr;
    const float value = strtof(text, &end);
    // strtof leaves end at the start when no number follows. In "1 2,3" it reads 1 and 2 and then
    // stops at the comma.
    if (end == text) return;
    out[i] = value;
    text = end;
  }
}

// Returns the first GEOMETRY child with this id; section must not be null.
const KtIXmlTreeNode* findGeometry(const KtIXmlTreeNode* section, const char* id) {
  for (const KtIXmlTreeNode* g = section->findChild("GEOMETRY"); g != nullptr; g = g->findNextSibling("GEOMETRY")) {
    const char* value = g->getAttributeValue("id");
    if (value != nullptr && strcmp(value, id) == 0) return g;
  }
  return nullptr;
}

bool isElement(const KtIXmlTreeNode* n, const char* name) {
  return n->getNodeType() == KtIXmlTreeNode::kElement && strcmp(n->getName(), name) == 0;
}

// Starts from defaults and an identity matrix, so an incomplete transform text replaces only the
// leading numbers and the rest stays identity.
void readBox(const KtIXmlTreeNode* e, KtDamageStrengthBox& box) {
  box = KtDamageStrengthBox{};
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  readNumbers(e, "transform", m, 16);
  memcpy(&box.transform, m, sizeof(m));  // stored in the order written
  // Writes four floats from size.x on, so the vector's members must lie one after the other.
  readNumbers(e, "size", &box.size.x, 4);
  readNumbers(e, "crush", &box.crush, 1);
  readNumbers(e, "crY", &box.crY, 1);
  readNumbers(e, "crZ", &box.crZ, 1);
  readNumbers(e, "damage", &box.damage, 1);
}
} // namespace

// The order matters in one place: readSimpleColl sets simpleCollActive, which readCollision needs
// at its end to decide whether the hull is measured from the mesh.
void KtCarDamageDescription::read(const KtIXmlTreeNode* root) {
  // without a document the sections still take their defaults
  auto child = [root](const char* name) { return root != nullptr ? root->findChild(name) : nullptr; };
  readSimpleColl(child("SIMPLECOLL"));
  readWheels(child("WHEELS"));
  readFems(child("FEMS"));
  readCollision(child("COLLISION"));
  // The cosines of 1 and 2 degrees, kept unless a WINDOW section gives others.
  crackCosTheta = 0.9998477f;
  smashCosTheta = 0.9993908f;
  if (const KtIXmlTreeNode* window = child("WINDOW")) {
    readFloat(window, "crackCosTheta", crackCosTheta);
    readFloat(window, "smashCosTheta", smashCosTheta);
  }
  // Without this section both fields keep their earlier values; the 0.1 and the detaching wiper
  // are defaults for a section that lacks the attributes.
  if (const KtIXmlTreeNode* parts = child("PARTS")) {
    smashLightCluster = 0.1f;
    readFloat(parts, "m_smashLightCluster", smashLightCluster);
    float detaches = 1.0f;
    readFloat(parts, "m_wiper_detaches_with_windscreen", detaches);
    wiperDetachesWithWindscreen = detaches > 0.5f ? 1 : 0;
  }
}

// A missing section leaves the record as it was. A negative count becomes 0, and one above the
// array's size is cut before the loop uses it.
void KtCarDamageDescription::readSimpleColl(const KtIXmlTreeNode* e) {
  if (e == nullptr) return;
  int32_t count = 0;
  readInt(e, "m_numPlanes", count);
  // the record holds 32 planes
  if (count > static_cast<int32_t>(kMaxPlanes)) {
    KtLog::warning("PHYSICS", "damage description: m_numPlanes %d cut to %u\n", count, kMaxPlanes);
    count = kMaxPlanes;
  }
  planeCount = count > 0 ? static_cast<uint32_t>(count) : 0;
  int32_t active = 0;
  readInt(e, "m_active", active);
  simpleCollActive = active != 0 ? 1 : 0;
  for (uint32_t i = 0; i < planeCount; ++i) {
    char name[16];
    planes[i] = KtVector4{};
    float* p = &planes[i].x;
    const char axes[4] = {'x', 'y', 'z', 'd'};
    for (uint32_t k = 0; k < 4; ++k) {
      // Plane 3 is read from p3_x, p3_y, p3_z and p3_d, with d landing in the vector's fourth
      // place.
      snprintf(name, sizeof(name), "p%u_%c", i, axes[k]);
      readFloat(e, name, p[k]);
    }
  }
}

// Takes a null element, since each read goes through readFloat. Widths and offsets then get their
// defaults, while positions and radii keep what they held.
void KtCarDamageDescription::readWheels(const KtIXmlTreeNode* e) {
  static const char* const kRear[3] = {"m_rear_x", "m_rear_y", "m_rear_z"};
  static const char* const kFront[3] = {"m_front_x", "m_front_y", "m_front_z"};
  for (uint32_t i = 0; i < 3; ++i) {
    readFloat(e, kRear[i], rearPosition[i]);
    readFloat(e, kFront[i], frontPosition[i]);
  }
  readFloat(e, "m_rear_x_from_pivot", rearXFromPivot);
  readFloat(e, "m_front_x_from_pivot", frontXFromPivot);
  readFloat(e, "m_rear_r", rearRadius);
  readFloat(e, "m_front_r", frontRadius);
  // Must stand between the radius reads and the alloy reads: it needs the final radius and is
  // itself only a default. A radius of 0.35 gives 0.28.
  rearAlloyRadius = 0.8f * rearRadius;
  frontAlloyRadius = 0.8f * frontRadius;
  readFloat(e, "m_rear_alloy_r", rearAlloyRadius);
  readFloat(e, "m_front_alloy_r", frontAlloyRadius);
  // Widths are stored front before rear, the caliper and disc offsets below rear before front.
  static const char* const kWidths[4] = {"m_front_l_width", "m_front_r_width", "m_rear_l_width", "m_rear_r_width"};
  for (uint32_t i = 0; i < 4; ++i) {
    widths[i] = 3.0f;
    readFloat(e, kWidths[i], widths[i]);
  }
  static const char* const kCalipers[4] = {"m_rear_wheel_y_offset_from_caliper", "m_front_wheel_y_offset_from_caliper",
                                           "m_rear_wheel_z_offset_from_caliper", "m_front_wheel_z_offset_from_caliper"};
  for (uint32_t i = 0; i < 4; ++i) {
    caliperOffsets[i] = 0.0f;
    readFloat(e, kCalipers[i], caliperOffsets[i]);
  }
  static const char* const kDiscs[6] = {"m_rear_wheel_x_offset_from_disc", "m_front_wheel_x_offset_from_disc",
                                        "m_rear_wheel_y_offset_from_disc", "m_front_wheel_y_offset_from_disc",
                                        "m_rear_wheel_z_offset_from_disc", "m_front_wheel_z_offset_from_disc"};
  for (uint32_t i = 0; i < 6; ++i) {
    discOffsets[i] = 0.0f;
    readFloat(e, kDiscs[i], discOffsets[i]);
  }
}

// The scalar defaults come before the null test, so they hold without a section. The vertex bounds
// and the strength boxes are reset only when there is one.
void KtCarDamageDescription::readFems(const KtIXmlTreeNode* e) {
  maxCompressionFactor = 1.0f;
  damageMultiple = 1.0f;
  wheelBurstDistFront = 0.45f;
  wheelBurstDistRear = 0.45f;
  normalMapDistanceStart = 0.0f;
  normalMapDistanceScale = 20.0f;
  normalMapDistanceFull = 0.05f;
  scratchMapVelThreshold = 1.0f;
  scratchMapVelScale = 0.95f;
  scratchMapImpactScale = 0.15f;
  if (e == nullptr) return;
  readFloat(e, "m_damage_multiple", damageMultiple);
  readFloat(e, "max_compression_factor", maxCompressionFactor);
  float editorExtras = 0.0f;
  readFloat(e, "m_enableEditorExtraParameters", editorExtras);
  // Both values just read count only with the extra parameters enabled; otherwise they go back to
  // 1.
  if (editorExtras < 0.5f) {
    damageMultiple = 1.0f;
    maxCompressionFactor = 1.0f;
  }
  static const char* const kMin[3] = {"m_verts_min_x", "m_verts_min_y", "m_verts_min_z"};
  static const char* const kMax[3] = {"m_verts_max_x", "m_verts_max_y", "m_verts_max_z"};
  for (uint32_t i = 0; i < 3; ++i) {
    vertsMin[i] = 0.0f;
    vertsMax[i] = 0.0f;
    readFloat(e, kMin[i], vertsMin[i]);
    readFloat(e, kMax[i], vertsMax[i]);
  }
  readFloat(e, "m_wheel_burst_dist_f", wheelBurstDistFront);
  readFloat(e, "m_wheel_burst_dist_r", wheelBurstDistRear);
  readFloat(e, "m_normalMapDistance", normalMapDistanceFull);
  // Both names fill the same field, so this one wins when both are present.
  readFloat(e, "m_normalMapDistanceFull", normalMapDistanceFull);
  readFloat(e, "m_normalMapDistanceStart", normalMapDistanceStart);
  // Worked out after both distances are final. The defaults 0 and 0.05 give the 20 set above.
  normalMapDistanceScale = 1.0f / (normalMapDistanceFull - normalMapDistanceStart);
  readFloat(e, "m_scratchMapVelThreshold", scratchMapVelThreshold);
  readFloat(e, "m_scratchMapVelScale", scratchMapVelScale);
  readFloat(e, "m_scratchMapImpactScale", scratchMapImpactScale);
  strengthBoxCount = 0;
  // Boxes from every geometry with this id are gathered into one list, in document order, until
  // the array is full.
  for (const KtIXmlTreeNode* g = e->findChild("GEOMETRY"); g != nullptr; g = g->findNextSibling("GEOMETRY")) {
    const char* id = g->getAttributeValue("id");
    if (id == nullptr || strcmp(id, "strength_main") != 0) continue;
    for (const KtIXmlTreeNode* c = g->getFirstChild(); c != nullptr && strengthBoxCount < kMaxStrengthBoxes;
         c = c->getNextSibling())
      if (isElement(c, "BOX")) readBox(c, strengthBoxes[strengthBoxCount++]);
  }
}

// Without a section the grid is 1 x 1, which the car's collision builds as one whole hull; the
// other fields stay as they were.
void KtCarDamageDescription::readCollision(const KtIXmlTreeNode* e) {
  subdivX = 1;
  subdivZ = 1;
  if (e == nullptr) return;
  // Pairs each attribute name with a pointer to the member it fills, so one loop reads them all.
  struct Hull {
    const char* name;
    float KtCarDamageDescription::*field;
  };
  static const Hull kHull[17] = {
      {"m_cs_centre_x", &KtCarDamageDescription::csCentreX}, {"m_cs_bottom_y", &KtCarDamageDescription::csBottomY},
      {"m_cs_front_centre_z", &KtCarDamageDescription::csFrontCentreZ}, {"m_cs_left_x", &KtCarDamageDescription::csLeftX},
      {"m_cs_right_x", &KtCarDamageDescription::csRightX}, {"m_cs_front_left_z", &KtCarDamageDescription::csFrontLeftZ},
      {"m_cs_front_right_z", &KtCarDamageDescription::csFrontRightZ}, {"m_cs_rear_left_z", &KtCarDamageDescription::csRearLeftZ},
      {"m_cs_rear_right_z", &KtCarDamageDescription::csRearRightZ}, {"m_cs_rear_centre_z", &KtCarDamageDescription::csRearCentreZ},
      {"m_cs_front_mid_y", &KtCarDamageDescription::csFrontMidY}, {"m_cs_rear_mid_y", &KtCarDamageDescription::csRearMidY},
      {"m_cs_roof_y", &KtCarDamageDescription::csRoofY}, {"m_cs_roof_front_z", &KtCarDamageDescription::csRoofFrontZ},
      {"m_cs_roof_rear_z", &KtCarDamageDescription::csRoofRearZ}, {"m_cs_roof_left_x", &KtCarDamageDescription::csRoofLeftX},
      {"m_cs_roof_right_x", &KtCarDamageDescription::csRoofRightX}};
  for (const Hull& h : kHull) readFloat(e, h.name, this->*h.field);
  wheelsRequireBoxes = flattenBack = flattenBottom = flattenFront = 0;
  readInt(e, "m_cs_wheels_require_boxes", wheelsRequireBoxes);
  readInt(e, "m_flatten_back", flattenBack);
  readInt(e, "m_flatten_bottom", flattenBottom);
  readInt(e, "m_flatten_front", flattenFront);
  readInt(e, "m_subdivX", subdivX);
  readInt(e, "m_subdivZ", subdivZ);
  // Defaults at the quarters of the range. A text with fewer than three numbers replaces only the
  // first ones.
  const float positions[3] = {0.25f, 0.5f, 0.75f};
  memcpy(subdivXPos, positions, sizeof(positions));
  memcpy(subdivZPos, positions, sizeof(positions));
  readNumbers(e, "m_subdivX_pos", subdivXPos, 3);
  readNumbers(e, "m_subdivZ_pos", subdivZPos, 3);
  groundClearance = 0.17f;
  readFloat(e, "m_groundClearence", groundClearance);
  // Comes last because it may overwrite the hull measures read above.
  readCollisionMesh(e);
}

// Points are read in a first pass and triangles in a second, so a triangle may stand before its
// points in the document. Points past the array's size are not read, and triangles naming them are
// dropped. Without a collision_main geometry the mesh stays empty and the hull measures stay as
// read.
void KtCarDamageDescription::readCollisionMesh(const KtIXmlTreeNode* e) {
  KtCarCollisionMesh& mesh = collisionMesh;
  mesh.pointCount = 0;
  mesh.triangleCount = 0;
  const KtIXmlTreeNode* g = findGeometry(e, "collision_main");
  if (g == nullptr) return;
  for (const KtIXmlTreeNode* c = g->getFirstChild(); c != nullptr && mesh.pointCount < KtCarCollisionMesh::kMaxPoints;
       c = c->getNextSibling()) {
    if (!isElement(c, "POINT")) continue;
    KtVector4& p = mesh.points[mesh.pointCount++];
    p = KtVector4{};
    readNumbers(c, "pos", &p.x, 4);
    p.w = 1.0f;
  }
  uint32_t dropped = 0;
  for (const KtIXmlTreeNode* c = g->getFirstChild(); c != nullptr && mesh.triangleCount < KtCarCollisionMesh::kMaxTriangles;
       c = c->getNextSibling()) {
    if (!isElement(c, "TRIANGLE")) continue;
    // Corners the text does not give stay 0, which is a valid index as soon as one point was read.
    long corner[3] = {0, 0, 0};
    const char* text = c->getAttributeValue("points");
    for (uint32_t k = 0; k < 3 && text != nullptr; ++k) {
      char* end = nullptr;
      const long value = strtol(text, &end, 10);
      if (end == text) break;
      corner[k] = value;
      text = end;
    }
    // a corner naming a point that was not read would index past the mesh
    bool valid = true;
    // The sign is tested before the cast, as -1 would otherwise turn into a huge unsigned number.
    for (long k : corner) valid = valid && k >= 0 && static_cast<unsigned long>(k) < mesh.pointCount;
    if (!valid) {
      ++dropped;
      continue;
    }
    for (uint32_t k = 0; k < 3; ++k) mesh.triangles[mesh.triangleCount][k] = static_cast<uint32_t>(corner[k]);
    ++mesh.triangleCount;
  }
  if (dropped != 0) KtLog::warning("PHYSICS", "damage description: %u collision triangles name unread points, dropped\n", dropped);
  // With the simple planes active the hull keeps the measures read from the attributes.
  if (simpleCollActive == 0) deriveHull();
}

// Each hit pulls to back to the point found, so later triangles are tested only against the part
// before it and the last hit is the one nearest to from. Without a hit, to is unchanged.
bool KtCarCollisionMesh::castSegment(const KtVector4& from, KtVector4& to) const {
  bool hit = false;
  for (uint32_t i = 0; i < triangleCount; ++i) {
    // Must be taken anew for each triangle, since to may have moved.
    const KtVector4 delta = KtPhysicsMath::sub(to, from);
    float t, u, v;
    if (KtPhysics::intersectSegmentTriangle(from, delta, points[triangles[i][0]], points[triangles[i][1]],
                                            points[triangles[i][2]], t, u, v)) {
      to = KtPhysicsMath::add(from, KtPhysicsMath::scale(delta, t < 0.0f ? 0.0f : t));
      hit = true;
    }
  }
  return hit;
}

// Tries every triangle and keeps the smallest distance, the first one on a tie. An empty mesh
// returns false and leaves out untouched.
bool KtCarCollisionMesh::closestPoint(const KtVector4& point, KtVector4& out) const {
  float best = FLT_MAX;
  for (uint32_t i = 0; i < triangleCount; ++i) {
    const KtVector4 corners[3] = {points[triangles[i][0]], points[triangles[i][1]], points[triangles[i][2]]};
    KtVector4 q;
    const float d = KtPhysics::closestPointOnTriangle(point, q, corners);
    if (d < best) {
      best = d;
      out = q;
    }
  }
  return triangleCount != 0;
}

// Takes in all points, also those that no triangle uses. The result is false without points or
// triangles; with no points min and max are left inverted.
bool KtCarCollisionMesh::getBounds(KtVector4& min, KtVector4& max) const {
  min = {FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
  max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
  for (uint32_t i = 0; i < pointCount; ++i) {
    const KtVector4& p = points[i];
    min = {p.x < min.x ? p.x : min.x, p.y < min.y ? p.y : min.y, p.z < min.z ? p.z : min.z, 1.0f};
    max = {p.x > max.x ? p.x : max.x, p.y > max.y ? p.y : max.y, p.z > max.z ? p.z : max.z, 1.0f};
  }
  return pointCount != 0 && triangleCount != 0;
}

// Measures the hull in two ways: the outer limits come from the mesh bounds, the rest from
// segments cast through the body, each ending at the first surface it meets. Without usable bounds
// nothing changes. Left is the side of larger x and front the end of larger z.
void KtCarDamageDescription::deriveHull() {
  const KtCarCollisionMesh& mesh = collisionMesh;
  KtVector4 lo, hi;
  if (!mesh.getBounds(lo, hi)) return;
  csBottomY = lo.y;
  csRoofY = hi.y;
  csFrontCentreZ = hi.z;
  csRearCentreZ = lo.z;
  csLeftX = hi.x;
  csRightX = lo.x;
  csCentreX = 0.5f * (lo.x + hi.x);
  // Segments start and end this far outside the bounds, so they do not begin on the surface they
  // are to find.
  const float out = 0.1f;
  const KtVector4 size = KtPhysicsMath::sub(hi, lo);
  // probes: a tenth of the body in from each end or side, the mid heights near the ends and
  // the roof a tenth below its top
  const float frontZ = hi.z - 0.1f * size.z, rearZ = lo.z + 0.1f * size.z;
  // A body from x = -1 to 1 is probed at 0.8 and -0.8, inside its sides, where a segment along the
  // very edge could miss.
  const float leftX = hi.x - 0.1f * size.x, rightX = lo.x + 0.1f * size.x;
  const float midY = lo.y + 0.5f * size.y, roofY = hi.y - 0.1f * size.y, midZ = lo.z + 0.5f * size.z;
  // Writes only the chosen coordinate of the hit. After a miss, result keeps the value read from
  // the document.
  auto cast = [&](KtVector4 from, KtVector4 to, float KtVector4::*axis, float& result) {
    from.w = to.w = 1.0f;
    if (mesh.castSegment(from, to)) result = to.*axis;
  };
  using KtPhysicsMath::point;
  // Cast downwards, so the hit is the upper surface near the front end, not the floor.
  cast(point(csCentreX, hi.y + out, frontZ), point(csCentreX, lo.y - out, frontZ), &KtVector4::y, csFrontMidY);
  cast(point(csCentreX, hi.y + out, rearZ), point(csCentreX, lo.y - out, rearZ), &KtVector4::y, csRearMidY);
  // The corner depths are found by casting inwards from outside each end, at half height; the
  // direction decides whether the front or the rear surface is met first.
  cast(point(leftX, midY, hi.z + out), point(leftX, midY, lo.z - out), &KtVector4::z, csFrontLeftZ);
  cast(point(rightX, midY, hi.z + out), point(rightX, midY, lo.z - out), &KtVector4::z, csFrontRightZ);
  cast(point(leftX, midY, lo.z - out), point(leftX, midY, hi.z + out), &KtVector4::z, csRearLeftZ);
  cast(point(rightX, midY, lo.z - out), point(rightX, midY, hi.z + out), &KtVector4::z, csRearRightZ);
  // corner depths stay on the car's side of the end centres
  csFrontLeftZ = csFrontLeftZ > csFrontCentreZ ? csFrontCentreZ : csFrontLeftZ;
  // Matters where a probe missed: the kept value may lie beyond the measured bounds, which a hit
  // on the mesh does not.
  csFrontRightZ = csFrontRightZ > csFrontCentreZ ? csFrontCentreZ : csFrontRightZ;
  csRearLeftZ = csRearLeftZ < csRearCentreZ ? csRearCentreZ : csRearLeftZ;
  csRearRightZ = csRearRightZ < csRearCentreZ ? csRearCentreZ : csRearRightZ;
  // A tenth below the top the segment passes over lower parts and meets the roof's own front; the
  // opposite direction gives its rear.
  cast(point(csCentreX, roofY, hi.z + out), point(csCentreX, roofY, lo.z - out), &KtVector4::z, csRoofFrontZ);
  cast(point(csCentreX, roofY, lo.z - out), point(csCentreX, roofY, hi.z + out), &KtVector4::z, csRoofRearZ);
  // Starts on the side of larger x, which is left here as in the bounds above.
  cast(point(hi.x + out, roofY, midZ), point(lo.x - out, roofY, midZ), &KtVector4::x, csRoofLeftX);
  cast(point(lo.x - out, roofY, midZ), point(hi.x + out, roofY, midZ), &KtVector4::x, csRoofRightX);
}

// A car's damage description: crushable strength boxes, wheel and brake placement, the
// collision hull (planes or a small triangle mesh with the hull measurements taken from it),
// window and part breakage. Read from the XML document of a vehicle damage asset ("ND2~").
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtIXmlTreeNode;

// One crushable volume of the body: an oriented box and how it gives way.
struct KtDamageStrengthBox {
  KtMatrix4 transform;  // identity by default
  KtVector4 size = {0.1f, 0.1f, 0.1f, 0.0f};
  float crush = 0.1f;
  float crY = 1.0f;
  float crZ = 1.0f;
  float damage = 1.0f;
};

// The collision hull's mesh: up to 80 points and 110 triangles whose corners all name read points.
struct KtCarCollisionMesh {
  static constexpr uint32_t kMaxPoints = 80;
  static constexpr uint32_t kMaxTriangles = 110;

  uint32_t pointCount = 0;
  KtVector4 points[kMaxPoints];
  uint32_t triangleCount = 0;
  uint32_t triangles[kMaxTriangles][3] = {};

  // Shortens from..to to the nearest triangle hit; true when any triangle was hit.
  bool castSegment(const KtVector4& from, KtVector4& to) const;
  // The nearest point on any triangle; false without triangles.
  bool closestPoint(const KtVector4& point, KtVector4& out) const;
  // The axis-aligned box of the points; false without points or triangles.
  bool getBounds(KtVector4& min, KtVector4& max) const;
};

struct KtCarDamageDescription {
  static constexpr uint32_t kMaxStrengthBoxes = 32;
  static constexpr uint32_t kMaxPlanes = 32;

  KtDamageStrengthBox strengthBoxes[kMaxStrengthBoxes];
  uint32_t strengthBoxCount = 0;
  // FEMS
  float maxCompressionFactor = 0.0f;
  float damageMultiple = 0.0f;
  float wheelBurstDistFront = 0.0f;
  float wheelBurstDistRear = 0.0f;
  float normalMapDistanceStart = 0.0f;
  float normalMapDistanceScale = 0.0f;
  float normalMapDistanceFull = 0.0f;
  float scratchMapVelThreshold = 0.0f;
  float scratchMapVelScale = 0.0f;
  float scratchMapImpactScale = 0.0f;
  float vertsMin[3] = {};
  float vertsMax[3] = {};
  // WHEELS
  float rearPosition[3] = {};
  float rearRadius = 0.0f;
  float rearAlloyRadius = 0.0f;
  float frontPosition[3] = {};
  float frontRadius = 0.0f;
  float frontAlloyRadius = 0.0f;
  float rearXFromPivot = 0.0f;
  float frontXFromPivot = 0.0f;
  float caliperOffsets[4] = {};  // rear y, front y, rear z, front z
  float discOffsets[6] = {};     // rear x, front x, rear y, front y, rear z, front z
  float widths[4] = {};          // front left, front right, rear left, rear right
  // SIMPLECOLL
  uint8_t simpleCollActive = 0;
  uint32_t planeCount = 0;
  KtVector4 planes[kMaxPlanes];
  KtCarCollisionMesh collisionMesh;
  // COLLISION
  int32_t subdivX = 0;
  int32_t subdivZ = 0;
  float subdivXPos[3] = {};
  float subdivZPos[3] = {};
  float groundClearance = 0.0f;
  float csCentreX = 0.0f;
  float csBottomY = 0.0f;
  float csFrontCentreZ = 0.0f;
  float csLeftX = 0.0f;
  float csRightX = 0.0f;
  float csFrontLeftZ = 0.0f;
  float csFrontRightZ = 0.0f;
  float csRearLeftZ = 0.0f;
  float csRearRightZ = 0.0f;
  float csRearCentreZ = 0.0f;
  float csFrontMidY = 0.0f;
  float csRearMidY = 0.0f;
  float csRoofY = 0.0f;
  float csRoofFrontZ = 0.0f;
  float csRoofRearZ = 0.0f;
  float csRoofLeftX = 0.0f;
  float csRoofRightX = 0.0f;
  int32_t wheelsRequireBoxes = 0;
  int32_t flattenBack = 0;
  int32_t flattenBottom = 0;
  int32_t flattenFront = 0;
  // WINDOW
  float crackCosTheta = 0.0f;
  float smashCosTheta = 0.0f;
  // PARTS
  float smashLightCluster = 0.0f;
  uint8_t wiperDetachesWithWindscreen = 0;

  // Reads the root's sections; missing elements and attributes keep the defaults. Counts
  // beyond the record's room are cut, and triangles naming unread points are dropped.
  void read(const KtIXmlTreeNode* root);
  // The hull measurements from the collision mesh: its bounds, then ten segments cast
  // through it from 0.1 outside the bounds.
  void deriveHull();

private:
  void readSimpleColl(const KtIXmlTreeNode* e);
  void readWheels(const KtIXmlTreeNode* e);
  void readFems(const KtIXmlTreeNode* e);
  void readCollision(const KtIXmlTreeNode* e);
  void readCollisionMesh(const KtIXmlTreeNode* e);
};

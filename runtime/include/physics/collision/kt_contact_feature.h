// The support feature of a geometry along a direction: a plane, a point set, a disc or a
// line with a radius, which the contact generator clips against the other geometry's.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

enum KtContactFeatureKind : uint32_t {
  kContactFeaturePlane = 0,
  kContactFeaturePoints = 1,
  kContactFeatureDisc = 2,
  kContactFeatureLine = 3,
};

struct KtContactFeature {
  KtVector4 normal;    // face or plane normal; for a line the query direction off its axis
  KtVector4 lineAxis;  // line: its unit direction; disc: an in-plane direction
  KtVector4 points[8];
  uint8_t count = 0;
  float lineRadius = 0.0f;
  float lineLength = 0.0f;
  float pointRadius = 0.0f;  // how far inside the shell surface the points lie
  uint8_t faceFlag = 0;      // the normal is a true surface normal
  uint8_t sidePlanesReady = 0;
  uint32_t kind = kContactFeaturePoints;

  // One unit side normal per polygon edge, pointing inwards, in the places of points 4-7;
  // nothing for fewer than three points or when already done.
  static void computeSidePlanes(KtContactFeature& feature);
  // A disc becomes the triangle inscribed in it with its first corner towards direction.
  static void discToTriangle(KtContactFeature& feature, const KtVector4& direction);
  const KtVector4& sideNormal(int32_t i) const { return points[4 + i]; }
};

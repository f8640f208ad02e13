// Test support: ragdoll documents built from a few knobs, for the loader's tests, the
// ragdoll scene and the fuzz target's seeds.
#pragma once

#include <cstdio>
#include <string>

struct KtTestRagDollShape {
  int parts = 11;  // a chain of boxes from the root, each 0.5 m below the previous
  float x = 0.0f;             // root position
  float y = 6.5f;             // the last of 11 parts sits 1.5 m up
  float z = 0.0f;
  const char* rootGeometryType = "0";
  const char* sectionCount = nullptr;  // replaces every section's count when set
};

inline std::string ktMatrixText(float x, float y, float z) {
  char buffer[160];
  snprintf(buffer, sizeof(buffer), "1,0,0,0,0,1,0,0,0,0,1,0,%g,%g,%g,1", x, y, z);
  return buffer;
}

// Parts joined parent to child by cone-and-twist joints at the point halfway between them;
// the child frames' z axes point down the chain. Every part has one box (the root may take
// another geometry type), and the hierarchy, one group and one bone map follow.
inline std::string ktRagDollXml(const KtTestRagDollShape& s) {
  auto count = [&](int n) { return s.sectionCount != nullptr ? std::string(s.sectionCount) : std::to_string(n); };
  const std::string down = "1,0,0,0,0,0,-1,0,0,1,0,0";  // x, y, z axes: z points along -y
  std::string x = "<ragDoll name=\"testDoll\">\n";
  x += "<collisionGroupsFilterMatrix count=\"" + count(1) +
       "\"><collisionGroupFilter collisionGroup0=\"9\" collisionGroup1=\"9\" collides=\"false\"/>"
       "</collisionGroupsFilterMatrix>\n";
  x += "<bodyParts count=\"" + count(s.parts) + "\">\n";
  for (int i = 0; i < s.parts; ++i) {
    const float y = s.y - 0.5f * static_cast<float>(i);
    const char* type = i == 0 ? s.rootGeometryType : "0";
    std::string values = "<values halfExtents=\"0.15,0.2,0.15\"/>";
    if (std::string(type) == "3") values = "<values radius=\"0.2\"/>";
    if (std::string(type) == "4") values = "<values radius=\"0.15\" halfLength=\"0.1\"/>";
    x += "<bodyPart name=\"part" + std::to_string(i) + "\" worldTransform=\"" + ktMatrixText(s.x, y, s.z) +
         "\"><geometries count=\"1\"><geometry mass=\"1000\" massSourceIsDensity=\"1\" hasTransformation=\"0\" "
         "shellRadius=\"0.02\" materialMadeFrom=\"SKIN\" displayGeometry=\"1\" collisionGroup=\"0\" "
         "useGivenColour=\"0\" colour=\"255,255,255,255\"><geometryType type=\"" +
         std::string(type) + "\">" + values + "</geometryType></geometry></geometries></bodyPart>\n";
  }
  x += "</bodyParts>\n<joints count=\"" + count(s.parts - 1) + "\">\n";
  for (int i = 1; i < s.parts; ++i) {
    const float y = s.y - 0.5f * static_cast<float>(i) + 0.25f;
    const std::string frame = down + "," + std::to_string(s.x) + "," + std::to_string(y) + "," + std::to_string(s.z) + ",1";
    x += "<joint name=\"joint" + std::to_string(i) + "\" parentBodyPartId=\"" + std::to_string(i - 1) +
         "\" childBodyPartId=\"" + std::to_string(i) + "\" worldLinearMatrixForChild=\"" + frame +
         "\" worldAngularMatrixForChild=\"" + frame + "\" worldAngularMatrixForParent=\"" + frame +
         "\" zAxisRotationType=\"" + (i % 2 == 0 ? "1" : "2") +
         "\" zAxisRotationLimitAngle=\"0.6\" zAxisRotationSpringK=\"0\" zAxisRotationSpringS=\"0\" "
         "zAxisTangentSpringS=\"0\" zAxisTwistType=\"1\" zAxisTwistLimitAngle=\"0.3\" zAxisTwistSpringK=\"0\" "
         "zAxisTwistSpringS=\"0\" breakLinearImpulse=\"1e30\" breakAngularImpulse=\"1e30\"/>\n";
  }
  x += "</joints>\n<bodyPartsHierarchy count=\"" + count(s.parts) + "\">\n";
  for (int i = 0; i < s.parts; ++i) {
    x += "<bodyPartHierarchy><parentJoint id=\"" + std::to_string(i == 0 ? 65536 : i - 1) + "\"/><childJoints count=\"" +
         std::string(i + 1 < s.parts ? "1" : "0") + "\">" +
         (i + 1 < s.parts ? "<childJoint id=\"" + std::to_string(i) + "\"/>" : std::string()) +
         "</childJoints></bodyPartHierarchy>\n";
  }
  x += "</bodyPartsHierarchy>\n<bodyPartCollisionGroups count=\"" + count(1) +
       "\"><bodyPartCollisionGroup name=\"arms\" collisionGroup=\"9\"><bodyPartIds count=\"2\">"
       "<bodyPartId id=\"0\"/><bodyPartId id=\"" +
       std::to_string(s.parts + 2) + "\"/></bodyPartIds></bodyPartCollisionGroup></bodyPartCollisionGroups>\n";
  x += "<boneBodyPartMaps count=\"" + count(1) + "\"><boneBodyPartMap boneId=\"17\" bodyPartId=\"0\"/></boneBodyPartMaps>\n";
  x += "</ragDoll>\n";
  return x;
}

// Writes "PYRB" rigid-body model files: bodies of every geometry type (hull and mesh blocks as given),
// and constraints between them, for fixtures and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KtModelShapeSource {
  uint32_t type = 0;  // 0 box, 3 sphere, 4 capsule, 9 triangle list; others written raw
  bool hasLocal = false;
  float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t trigger = 0;
  char tag[4] = {0, 0, 0, 0};
  uint32_t group = 0;
  std::string shapeTemplate;
  std::string name;
  float params[4] = {};               // box half extents, or radius and half length
  std::vector<float> vertices;        // type 9: x, y, z per vertex
  std::vector<uint32_t> indices;
  std::vector<uint8_t> blob;          // types 7 and 12: the block, written 16-byte aligned
  uint32_t listCounts[2] = {};        // type 7: the two list lengths its size check counts
  std::vector<uint8_t> raw;           // other types (or 7 and 12 without a blob): the bytes after the name
};

struct KtModelBodySource {
  std::string name;
  std::string bodyTemplate;
  std::string attachment;
  uint32_t isFixed = 0;
  bool hasTransform = false;
  float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<KtModelShapeSource> shapes;
};

struct KtModelConstraintSource {
  float frame[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::string name;
  std::string secondName;
  std::string constraintTemplate;
  int32_t bodyA = 0;
  int32_t bodyB = -1;
};

struct KtModelSource {
  std::string name;
  std::vector<KtModelBodySource> bodies;
  std::vector<KtModelConstraintSource> constraints;
};

namespace KtRigidBodyModelBuilder {
// The file; padding keeps type-9 vertices 16-byte aligned from the start of the file.
std::vector<uint8_t> write(const std::vector<KtModelSource>& models, uint32_t version = 0x00020000);
} // namespace KtRigidBodyModelBuilder

// Placement files for the race-world tests and the fuzz seeds: the "GameMode" document form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PlacementTestFiles {
struct Instance {
  std::string name;
  std::string templateName;
  int32_t wopsId = 0;  // -1: no "wopsid"
  float x = 0.0f;      // the transform's x translation
};
struct Layer {
  std::string type = "Object";
  std::vector<Instance> instances;
};
// A document with the layers and "WorldObjectCount" declared (-1: the instances counted).
std::string document(const std::vector<Layer>& layers, int64_t declared = -1);
// One "Object" layer of count instances of the template, "wopsid" 0..count-1.
std::string objects(uint32_t count, const std::string& templateName);
} // namespace PlacementTestFiles

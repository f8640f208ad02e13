// Writing the placement documents the tests read.
#include "game/race/placement_test_files.h"

// Builds a placement document as one XML string: layers become AssignedLayer elements, and their
// instances carry an identity transform whose thirteenth number is the x translation. A negative
// declared count is replaced by the instances' total, so a test can pass a count that disagrees
// with the contents. Names go in unescaped and must hold no quotes or markup. objects() fills one
// layer and hands it to document().
std::string PlacementTestFiles::document(const std::vector<Layer>& layers, int64_t declared) {
  size_t total = 0;
  for (const Layer& layer : layers) total += layer.instances.size();
  std::string out = "<GameMode WorldObjectCount='" + std::to_string(declared < 0 ? static_cast<int64_t>(total) : declared) +
                    "' Name='test' LayerCount='" + std::to_string(layers.size()) + "'>";
  for (const Layer& layer : layers) {
    out += "<AssignedLayer WorldObjectCount='" + std::to_string(layer.instances.size()) + "' LayerType='" + layer.type + "'>";
    for (const Instance& i : layer.instances) {
      out += "<instance name='" + i.name + "' uniqueid='0123456789abcdef00000000000000ff' template='" + i.templateName + "'";
      if (i.wopsId >= 0) out += " wopsid='" + std::to_string(i.wopsId) + "'";
      out += "><overrides><values name='WorldObject'><value name='transform' type='matrix4'>1,0,0,0,0,1,0,0,0,0,1,0," +
             std::to_string(i.x) + ",0,0,1</value></values></overrides></instance>";
    }
    out += "</AssignedLayer>";
  }
  return out + "</GameMode>";
}

// With count 3 and the template "Box" the instances are Box0, Box1 and Box2, at x 0, 1 and 2.
std::string PlacementTestFiles::objects(uint32_t count, const std::string& templateName) {
  Layer layer;
  for (uint32_t i = 0; i < count; ++i)
    layer.instances.push_back({templateName + std::to_string(i), templateName, static_cast<int32_t>(i), static_cast<float>(i)});
  return document({layer});
}

// kt_rigid_body_model_writer OUT NAME BODY_TEMPLATE SHAPE_TEMPLATE HX HY HZ TAG: a "PYRB" file of
// one model, one simulated body of one box with the given half extents, templates and tag.
#include "kt_rigid_body_model_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 9 || std::strlen(argv[8]) != 4) {
    std::fprintf(stderr, "usage: %s OUT NAME BODY_TEMPLATE SHAPE_TEMPLATE HX HY HZ TAG (four characters)\n", argv[0]);
    return 2;
  }
  KtModelShapeSource box;
  box.type = 0;
  box.name = "box";
  box.shapeTemplate = argv[4];
  for (int i = 0; i < 3; ++i) {
    box.params[i] = std::strtof(argv[5 + i], nullptr);
    if (!(box.params[i] > 0.0f)) {
      std::fprintf(stderr, "%s: half extents must be positive\n", argv[0]);
      return 2;
    }
  }
  box.params[3] = 1.0f;
  std::memcpy(box.tag, argv[8], 4);
  KtModelBodySource body;
  body.name = "body";
  body.bodyTemplate = argv[3];
  body.shapes.push_back(box);
  KtModelSource model;
  model.name = argv[2];
  model.bodies.push_back(body);
  const std::vector<uint8_t> data = KtRigidBodyModelBuilder::write({model});
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(data.data(), 1, data.size(), out) != data.size()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    if (out != nullptr) std::fclose(out);
    return 1;
  }
  std::fclose(out);
  return 0;
}

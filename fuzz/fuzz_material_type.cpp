// Material types ("TY") and materials ("MT") over arbitrary bytes on the device with the null
// GL backend. The first byte picks the kind; a material's type id is set to a type made once
// from the same bytes' reader when the byte's high bit is set, so the parameter programs and
// lists are reached. Every made resource is destroyed again.
#include "kt_fuzz_resource_set.h"
#include "kt_material_type_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KtFuzzResourceSet resources;
  static const bool registered = resources.registered;
  static const bool typed = [] {
    KtMaterialTypeSource type;
    type.elements = {{0, 1, 0, 8, 0, 1}};
    KtMaterialTechniqueSource t;
    t.vertex = "uniform vec4 g_tint;\nvoid main() { gl_Position = g_tint; }\n";
    t.pixel = "uniform sampler2D s_diffuse;\nvoid main() { gl_FragColor = texture2D(s_diffuse, vec2(0.5)); }\n";
    t.samplers = {{"s_diffuse", {2, 1, 1, 1, 0, 1, 0, 1}}};
    type.techniques = {t, t};
    type.groups = {{"vertex_c", {{"g_tint"}}}, {"pixel_s", {{"s_diffuse"}}}};
    return resources.create("TY", type.bytes(), 7) == 0;
  }();
  if (!registered || size < 1 || size > 0x40000) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  const bool material = (data[0] & 1) != 0;
  if (material && (data[0] & 0x80) != 0 && typed && bytes.size() >= 16) {
    const uint64_t id = 7;
    std::memcpy(bytes.data() + 8, &id, 8);
  }
  if (resources.create(material ? "MT" : "TY", bytes, 1) == 0) (void)resources.registry.destroyResource(1);
  return 0;
}

// Writes the karts' test track from one centre line into a folder: a flat closed circuit whose
// road and grass carry their own physics materials (a cooked terrain), the flat ground under it
// as a "JPAK" track package, the materials with their surface properties, a kart template and
// four karts on the start grid.
//   kt_kart_track_writer OUTDIR
#include "kt_physics_cook.h"
#include "kt_track_package_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr float kPi = 3.14159265f;
constexpr uint32_t kSegments = 48;
constexpr float kRadiusX = 60.0f;
constexpr float kRadiusZ = 36.0f;
constexpr float kRoadHalfWidth = 6.0f;
constexpr float kGrassWidth = 10.0f;
constexpr float kGroundDepth = 0.05f;  // the package's ground lies just under the circuit
constexpr float kKartHeight = 0.5f;

uint32_t tag(const char* text) {
  uint32_t word;
  std::memcpy(&word, text, 4);
  return word;
}

// The centre line at angle a (an ellipse, run anticlockwise seen from above), its unit tangent
// and its right-hand lateral (cross(up, forward)).
struct Frame {
  float x, z, fx, fz, rx, rz;
};
Frame centre(float a) {
  Frame f;
  f.x = kRadiusX * std::cos(a);
  f.z = kRadiusZ * std::sin(a);
  const float tx = -kRadiusX * std::sin(a);
  const float tz = kRadiusZ * std::cos(a);
  const float n = std::sqrt(tx * tx + tz * tz);
  f.fx = tx / n;
  f.fz = tz / n;
  f.rx = f.fz;
  f.rz = -f.fx;
  return f;
}

// Across each segment: outer grass edge, road edge, road edge, inner grass edge; the road strip
// is material slot 0, the grass strips slot 1.
KtCookSoup circuitSoup() {
  const float offsets[4] = {-kRoadHalfWidth - kGrassWidth, -kRoadHalfWidth, kRoadHalfWidth, kRoadHalfWidth + kGrassWidth};
  KtCookSoup soup;
  for (uint32_t s = 0; s < kSegments; ++s) {
    const Frame f = centre(2.0f * kPi * static_cast<float>(s) / kSegments);
    for (float o : offsets) soup.addVertex(f.x + o * f.rx, 0.0f, f.z + o * f.rz);
  }
  for (uint32_t s = 0; s < kSegments; ++s) {
    const uint32_t a = s * 4;
    const uint32_t b = ((s + 1) % kSegments) * 4;
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t slot = c == 1 ? 0 : 1;
      soup.addTriangle(a + c, b + c, a + c + 1, slot);
      soup.addTriangle(a + c + 1, b + c, b + c + 1, slot);
    }
  }
  return soup;
}

const char* const kMaterials =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- The test track's physics materials: its road and grass, the flat ground under them, the\n"
    "     sample world's crate wood and the kart-to-world box. -->\n"
    "<MATERIALS>\n"
    "  <MATERIAL name='ROAD' restitution='0.1' friction='1.0'>\n"
    "    <PROPERTIES driveable='true' kickupEffect='road_dust' audioSurfaceMaterial='1' audioCollisionMaterial='0x10'/>\n"
    "  </MATERIAL>\n"
    "  <MATERIAL name='GRSS' restitution='0.1' friction='0.7'>\n"
    "    <PROPERTIES roughGround='true' kickupEffect='grass_clumps' audioSurfaceMaterial='2' audioCollisionMaterial='0x11'/>\n"
    "  </MATERIAL>\n"
    "  <MATERIAL name='DRT+' restitution='0.1' friction='0.9'>\n"
    "    <PROPERTIES roughGround='true' kickupEffect='dirt' audioSurfaceMaterial='3'/>\n"
    "  </MATERIAL>\n"
    "  <MATERIAL name='WOOD' restitution='0.3' friction='0.6'/>\n"
    "  <MATERIAL name='KART' restitution='0.2' friction='0.5'/>\n"
    "</MATERIALS>\n";

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- The test track's kart: a world object carrying a kart component named \"kart\". -->\n"
    "<templates count=\"1\">\n"
    "  <template name=\"KartRacer\">\n"
    "    <components size=\"2\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"kart\" type=\"Kart\"/></component>\n"
    "    </components>\n"
    "    <defaults>\n"
    "      <values name=\"root\">\n"
    "        <value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"/>\n"
    "      </values>\n"
    "    </defaults>\n"
    "  </template>\n"
    "</templates>\n";

// Four karts two abreast behind the start line (angle 0), 8 m between the rows.
std::string instances() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- The test track's four karts on the start grid, two abreast behind the start line. -->\n"
      "<instances count=\"4\">\n";
  for (int k = 0; k < 4; ++k) {
    const float back = 4.0f + 8.0f * static_cast<float>(k / 2);
    const float side = k % 2 == 0 ? -3.0f : 3.0f;
    const Frame f = centre(-back / kRadiusZ);  // arc length over the radius there
    char line[512];
    std::snprintf(line, sizeof(line),
                  "  <instance name=\"KartRacer_%d\" template=\"KartRacer\" uniqueid=\"000000000000000000000000000001%02d\">\n"
                  "    <overrides>\n"
                  "      <values name=\"root\">\n"
                  "        <value name=\"transform\" type=\"matrix4\" value=\"%.4f,0,%.4f,0,0,1,0,0,%.4f,0,%.4f,0,%.3f,%.3f,%.3f,1\"/>\n"
                  "      </values>\n"
                  "    </overrides>\n"
                  "  </instance>\n",
                  k + 1, k + 1, f.rx, f.rz, f.fx, f.fz, f.x + side * f.rx, kKartHeight, f.z + side * f.rz);
    text += line;
  }
  return text + "</instances>\n";
}

bool writeFile(const std::string& path, const void* data, size_t size) {
  FILE* out = std::fopen(path.c_str(), "wb");
  const bool ok = out != nullptr && std::fwrite(data, 1, size, out) == size;
  if (out != nullptr && std::fclose(out) != 0) return false;
  if (!ok) std::fprintf(stderr, "kt_kart_track_writer: cannot write %s\n", path.c_str());
  return ok;
}
} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  KtCookTerrainOptions options;
  options.materialIds = {tag("ROAD"), tag("GRSS")};
  const std::vector<uint8_t> circuit = ktCookTerrain(circuitSoup(), options);
  if (circuit.empty()) {
    std::fprintf(stderr, "kt_kart_track_writer: the circuit does not fit a cooked terrain\n");
    return 1;
  }
  const float size = 2.0f * (kRadiusX + kRoadHalfWidth + kGrassWidth) + 8.0f;
  const std::vector<uint8_t> ground =
      KtTrackPackageBuilder::terrainPackage(false, 2, 4, size, [](float, float) { return -kGroundDepth; });
  const std::string placed = instances();
  const bool ok = writeFile(dir + "circuit.terrain", circuit.data(), circuit.size()) &&
                  writeFile(dir + "ground.pak", ground.data(), ground.size()) &&
                  writeFile(dir + "materials.xml", kMaterials, std::strlen(kMaterials)) &&
                  writeFile(dir + "templates.xml", kTemplates, std::strlen(kTemplates)) &&
                  writeFile(dir + "instances.xml", placed.data(), placed.size());
  return ok ? 0 : 1;
}

// Writes the karts' test track from one centre line into a folder: a closed circuit of about
// 1 km with a slope, a banked bend, a crest and a walled bend, whose road, kerbs, grass, pads
// and walls carry their own physics materials (a cooked terrain), the flat ground under it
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
// A stadium: two straights joined by two half circles, about 1 km round, run anticlockwise
// seen from above from the start line in the middle of the straight at x = +kRadius.
constexpr float kStraight = 250.0f;
constexpr float kRadius = 80.0f;
constexpr uint32_t kRows = 180;  // every triangle's first corner must stay below 1024
constexpr float kRoadHalfWidth = 6.0f;
constexpr float kKerbWidth = 1.5f;
constexpr float kGrassWidth = 10.0f;
constexpr float kWallHeight = 1.0f;
constexpr float kPlateau = 6.0f;        // the height of the far half
constexpr float kBank = 0.17453293f;     // 10 degrees in the first bend, inside low
constexpr float kGroundDepth = 0.05f;    // the package's ground lies just under the circuit
constexpr float kKartHeight = 0.5f;
enum Slot : uint32_t { kRoad, kGrass, kRoughGrass, kRumble, kSpeedPad, kWall, kBouncy, kSticky };

uint32_t tag(const char* text) {
  uint32_t word;
  std::memcpy(&word, text, 4);
  return word;
}

float trackLength() { return 2.0f * kStraight + 2.0f * kPi * kRadius; }
float smooth(float t) { return t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : t * t * (3.0f - 2.0f * t)); }

// The far straight's height at z (run toward -z): the plateau, a kicker 1 m up, then down.
float crest(float z) {
  if (z > 66.0f) return kPlateau;
  if (z > 60.0f) return kPlateau + (66.0f - z) / 6.0f;
  if (z > 48.0f) return (kPlateau + 1.0f) * (z - 48.0f) / 12.0f;
  return 0.0f;
}

// The centre line at distance s from the start line: position, unit forward, right-hand
// lateral (cross(up, forward), the outside of the bends), height and bank.
struct Frame {
  float x, y, z, fx, fz, rx, rz, bank;
  int part;  // 0 first straight half, 1 first bend, 2 far straight, 3 second bend, 4 last half
};
Frame centre(float s) {
  const float length = trackLength();
  s = std::fmod(std::fmod(s, length) + length, length);
  const float half = 0.5f * kStraight;
  const float arc = kPi * kRadius;
  Frame f{};
  if (s < half) {
    f = {kRadius, 0, s, 0, 1, 0, 0, 0, 0};
  } else if (s < half + arc) {
    const float a = (s - half) / kRadius;
    f = {kRadius * std::cos(a), 0, half + kRadius * std::sin(a), -std::sin(a), std::cos(a), 0, 0, 0, 1};
  } else if (s < half + arc + kStraight) {
    f = {-kRadius, 0, half - (s - half - arc), 0, -1, 0, 0, 0, 2};
  } else if (s < half + 2.0f * arc + kStraight) {
    const float a = kPi + (s - half - arc - kStraight) / kRadius;
    f = {kRadius * std::cos(a), 0, -half + kRadius * std::sin(a), -std::sin(a), std::cos(a), 0, 0, 0, 3};
  } else {
    f = {kRadius, 0, -half + (s - half - 2.0f * arc - kStraight), 0, 1, 0, 0, 0, 4};
  }
  f.rx = f.fz;
  f.rz = -f.fx;
  // A 10 % slope up the first straight, the plateau round the banked bend, then a kicker on
  // the far straight whose crest drops steeply (a short jump) back to the flat second bend.
  if (f.part == 0) f.y = kPlateau * smooth((s - 40.0f) / 60.0f);
  else if (f.part == 1) f.y = kPlateau;
  else if (f.part == 2) f.y = crest(f.z);
  if (f.part == 1) f.bank = kBank * smooth((s - half) / 20.0f) * smooth((half + arc - s) / 20.0f);
  return f;
}

// Across each row: outer grass edge, kerb edge, road edge, road edge, far grass edge. The
// strips take their materials by place: rumble kerbs in the bends, a speed pad after the start,
// a super-sticky patch on the far straight, rough grass beside it.
KtCookSoup circuitSoup() {
  const float offsets[5] = {-kRoadHalfWidth - kGrassWidth, -kRoadHalfWidth - kKerbWidth, -kRoadHalfWidth,
                            kRoadHalfWidth, kRoadHalfWidth + kGrassWidth};
  const float step = trackLength() / static_cast<float>(kRows);
  KtCookSoup soup;
  // One row more than the loop has: the last repeats the first, so no triangle spans the
  // whole vertex list.
  for (uint32_t r = 0; r <= kRows; ++r) {
    const Frame f = centre(step * static_cast<float>(r % kRows));
    for (float o : offsets) soup.addVertex(f.x + o * f.rx, f.y + o * std::tan(f.bank), f.z + o * f.rz);
  }
  for (uint32_t r = 0; r < kRows; ++r) {
    const Frame f = centre(step * (static_cast<float>(r) + 0.5f));
    const float s = step * static_cast<float>(r);
    const bool bend = f.part == 1 || f.part == 3;
    const uint32_t strips[4] = {f.part == 2 ? kRoughGrass : kGrass, bend ? kRumble : kGrass,
                                s >= 20.0f && s < 30.0f ? kSpeedPad : (f.part == 2 && f.z < -60.0f && f.z > -80.0f ? kSticky : kRoad),
                                kGrass};
    const uint32_t a = r * 5;
    const uint32_t b = (r + 1) * 5;
    for (uint32_t c = 0; c < 4; ++c) {
      soup.addTriangle(a + c, b + c, a + c + 1, strips[c]);
      soup.addTriangle(a + c + 1, b + c, b + c + 1, strips[c]);
    }
  }
  // The wall round the outside of the second bend, its second half bouncy, facing the road.
  const uint32_t first = static_cast<uint32_t>(soup.vertices.size() / 3);
  uint32_t wallRows = 0;
  for (uint32_t r = 0; r <= kRows; ++r) {
    const Frame f = centre(step * static_cast<float>(r));
    const Frame g = centre(step * static_cast<float>(r + 1));
    if (f.part != 3 && g.part != 3) continue;
    const float o = kRoadHalfWidth + kGrassWidth;
    soup.addVertex(f.x + o * f.rx, f.y, f.z + o * f.rz);
    soup.addVertex(f.x + o * f.rx, f.y + kWallHeight, f.z + o * f.rz);
    ++wallRows;
  }
  for (uint32_t w = 0; w + 1 < wallRows; ++w) {
    const uint32_t a = first + 2 * w;
    const uint32_t slot = w * 2 < wallRows ? kWall : kBouncy;
    soup.addTriangle(a, a + 1, a + 2, slot);
    soup.addTriangle(a + 1, a + 3, a + 2, slot);
  }
  return soup;
}

const char* const kMaterials =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- The test track's physics materials: its road, grass, rough grass, walls (bouncy too), rumble\n"
    "     strips, speed pads and a super-sticky strip, the ground under them, the sample world's crate\n"
    "     wood and the kart-to-world box. -->\n"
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
    "  <MATERIAL name='RGRS' restitution='0.1' friction='0.6'>\n"
    "    <PROPERTIES roughGround='true' kickupEffect='grass_clumps' audioSurfaceMaterial='4' audioCollisionMaterial='0x11'/>\n"
    "  </MATERIAL>\n"
    "  <MATERIAL name='WALL' restitution='0.2' friction='0.3'>\n"
    "    <PROPERTIES driveable='false' audioCollisionMaterial='0x12'/>\n"
    "  </MATERIAL>\n"
    "  <MATERIAL name='BNCE' restitution='0.8' friction='0.3'>\n"
    "    <PROPERTIES driveable='false' audioCollisionMaterial='0x13'/>\n"
    "  </MATERIAL>\n"
    "  <MATERIAL name='RMBL' restitution='0.1' friction='0.9'>\n"
    "    <PROPERTIES kickupEffect='rumble' audioSurfaceMaterial='5'/>\n"
    "  </MATERIAL>\n"
    "  <MATERIAL name='SPAD' restitution='0.1' friction='1.0'>\n"
    "    <PROPERTIES speedPad='true' superBoost='true' audioSurfaceMaterial='6'/>\n"
    "  </MATERIAL>\n"
    "  <MATERIAL name='STKY' restitution='0.1' friction='1.0'>\n"
    "    <PROPERTIES superSticky='true' audioSurfaceMaterial='7'/>\n"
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
    const Frame f = centre(-back);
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
  options.leafSize = 12;  // a long thin circuit: coarser leaves keep the tree within its limits
  options.maxDepth = 9;
  options.materialIds = {tag("ROAD"), tag("GRSS"), tag("RGRS"), tag("RMBL"), tag("SPAD"), tag("WALL"), tag("BNCE"), tag("STKY")};
  const std::vector<uint8_t> circuit = ktCookTerrain(circuitSoup(), options);
  if (circuit.empty()) {
    std::fprintf(stderr, "kt_kart_track_writer: the circuit does not fit a cooked terrain\n");
    return 1;
  }
  const float size = kStraight + 2.0f * (kRadius + kRoadHalfWidth + kGrassWidth) + 8.0f;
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

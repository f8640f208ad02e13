// The karts' test track's geometry.
#include "kt_kart_circuit.h"

#include <cmath>

using namespace KtKartCircuit;

namespace {
constexpr float kPi = 3.14159265f;
constexpr uint32_t kRows = 180;  // every triangle's first corner must stay below 1024
constexpr float kKerbWidth = 1.5f;
constexpr float kWallHeight = 1.0f;
constexpr float kPlateau = 6.0f;        // the height of the far half
constexpr float kBank = 0.17453293f;     // 10 degrees in the first bend, inside low

float smooth(float t) { return t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : t * t * (3.0f - 2.0f * t)); }

// The far straight's height at z (run toward -z): the plateau, a kicker 1 m up, then down.
float crest(float z) {
  if (z > 66.0f) return kPlateau;
  if (z > 60.0f) return kPlateau + (66.0f - z) / 6.0f;
  if (z > 48.0f) return (kPlateau + 1.0f) * (z - 48.0f) / 12.0f;
  return 0.0f;
}
} // namespace

float KtKartCircuit::length() { return 2.0f * kStraight + 2.0f * kPi * kRadius; }

KtKartCircuit::Frame KtKartCircuit::centre(float s) {
  const float loop = length();
  s = std::fmod(std::fmod(s, loop) + loop, loop);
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

const char* const* KtKartCircuit::materialTags() {
  static const char* const tags[kSlotCount] = {"ROAD", "GRSS", "RGRS", "RMBL", "SPAD", "WALL", "BNCE", "STKY"};
  return tags;
}

// Across each row: outer grass edge, kerb edge, road edge, road edge, far grass edge. The
// strips take their materials by place: rumble kerbs in the bends, a speed pad after the start,
// a super-sticky patch on the far straight, rough grass beside it.
KtCookSoup KtKartCircuit::soup() {
  const float offsets[5] = {-kRoadHalfWidth - kGrassWidth, -kRoadHalfWidth - kKerbWidth, -kRoadHalfWidth,
                            kRoadHalfWidth, kRoadHalfWidth + kGrassWidth};
  const float step = length() / static_cast<float>(kRows);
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

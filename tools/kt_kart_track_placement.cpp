// The karts' test track's placed objects: the pick-ups, the race modes' placement files (each
// the race's objects with the mode's own: fuel pick-ups to refuel at, points gates, trophy spawn
// points) and the device tiers'.
#include "kt_kart_track_placement.h"

#include "kt_anim_pack_builder.h"
#include "kt_kart_circuit.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace {
// The pick-ups on the first straight, in the karts' path: three power-up buttons abreast across
// the road, a floating power-up and a fuel pick-up further on. Their placement ids follow the
// placement file's markers and trophy spawn point.
struct PickupPlace {
  const char* name;
  const char* templateName;
  float s;     // metres along the centre line
  float lane;  // metres right of it
};
constexpr PickupPlace kPickups[] = {{"PowerupButton_1", "PowerupPickup", 60.0f, -3.0f},
                                    {"PowerupButton_2", "PowerupPickup", 60.0f, 0.0f},
                                    {"PowerupButton_3", "PowerupPickup", 60.0f, 3.0f},
                                    {"FloatingPickup_1", "FloatingPickup", 90.0f, 0.0f},
                                    {"FuelPickup_1", "FuelPickup", 115.0f, 0.0f}};
constexpr int kFirstPickupId = 3;

// A pick-up's world matrix: the centre line's frame, its zone a metre over the road.
std::string pickupTransform(const PickupPlace& p) {
  const KtKartCircuit::Frame f = KtKartCircuit::centre(p.s);
  char text[160];
  std::snprintf(text, sizeof(text), "%.4f,0,%.4f,0,0,1,0,0,%.4f,0,%.4f,0,%.3f,%.3f,%.3f,1", f.rx, f.rz, f.fx, f.fz,
                f.x + p.lane * f.rx, f.y + 1.0f, f.z + p.lane * f.rz);
  return text;
}

// The pick-ups as plain instances (the tests' race world spawns these; the program places the
// same objects from the race mode's placement file, which gives them the same ids).
} // namespace

std::string KtKartTrackPlacement::pickupObjects() {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!-- The test track's pick-ups, as the race mode's placement file places them. -->\n"
                     "<instances count=\"" + std::to_string(std::size(kPickups)) + "\">\n";
  char line[512];
  for (size_t i = 0; i < std::size(kPickups); ++i) {
    std::snprintf(line, sizeof(line),
                  "  <instance name=\"%s\" template=\"%s\" uniqueid=\"000000000000000000000000000008%02zu\">\n"
                  "    <overrides>\n      <values name=\"root\">\n        <value name=\"transform\" type=\"matrix4\" value=\"%s\"/>\n"
                  "      </values>\n      <values name=\"pickup\">\n"
                  "        <value name=\"WOPSUniqueId\" type=\"int32\" value=\"%d\"/>\n      </values>\n    </overrides>\n  </instance>\n",
                  kPickups[i].name, kPickups[i].templateName, i + 1, pickupTransform(kPickups[i]).c_str(),
                  kFirstPickupId + static_cast<int>(i));
    text += line;
  }
  return text + "</instances>\n";
}

namespace {
// The pick-ups in the placement file's object layer, their placement ids from 3; the transform is
// the value of their root component, as in the instance files.
std::string placedPickups() {
  std::string text;
  char line[512];
  for (size_t i = 0; i < std::size(kPickups); ++i) {
    std::snprintf(line, sizeof(line),
                  "    <instance name=\"%s\" uniqueid=\"000000000000000000000000000005%02zu\" template=\"%s\" wopsid=\"%d\">\n"
                  "      <overrides><values name=\"root\"><value name=\"transform\" type=\"matrix4\" value=\"%s\"/>"
                  "</values></overrides>\n    </instance>\n",
                  kPickups[i].name, i + 4, kPickups[i].templateName, kFirstPickupId + static_cast<int>(i),
                  pickupTransform(kPickups[i]).c_str());
    text += line;
  }
  return text;
}

// A mode's own objects (after the pick-ups) and data points (after the trophy spawn point under
// the ground), with their counts.
struct ModeObjects {
  const char* name;
  const char* what;
  std::string objects, points;
  size_t objectCount = 0, pointCount = 0;
};

// A race mode's placement file ("wops_Harbour_<file>", the track's base and the mode's file name):
// two markers and a trophy spawn point, all under the ground beyond the circuit's edge, so the
// karts' drive never meets them; then the pick-ups on the first straight; then the mode's own
// objects and data points after them.
std::string placementFile(const ModeObjects& mode) {
  return std::string(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- The test track's placed objects for the ") + mode.what + " mode: written by kt_kart_track_writer. -->\n"
    "<GameMode WorldObjectCount=\"" + std::to_string(3 + std::size(kPickups) + mode.objectCount + mode.pointCount) +
    "\" Name=\"" + mode.name + "\" LayerCount=\"2\">\n"
    "  <AssignedLayer WorldObjectCount=\"" + std::to_string(2 + std::size(kPickups) + mode.objectCount) + "\" LayerType=\"Object\">\n"
    "    <instance name=\"Marker_0\" uniqueid=\"00000000000000000000000000000501\" template=\"TrackScenery\" wopsid=\"0\">\n"
    "      <overrides><values name=\"WorldObject\">"
    "<value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,-300,-40,-300,1\"/>"
    "</values></overrides>\n"
    "    </instance>\n"
    "    <instance name=\"Marker_1\" uniqueid=\"00000000000000000000000000000502\" template=\"TrackScenery\" wopsid=\"1\">\n"
    "      <overrides><values name=\"WorldObject\">"
    "<value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,-310,-40,-300,1\"/>"
    "</values></overrides>\n"
    "    </instance>\n" + placedPickups() + mode.objects +
    "  </AssignedLayer>\n"
    "  <AssignedLayer WorldObjectCount=\"" + std::to_string(1 + mode.pointCount) + "\" LayerType=\"DataPoint\">\n"
    "    <instance name=\"TrophySpawn_0\" uniqueid=\"00000000000000000000000000000503\" template=\"TrophySpawn\" wopsid=\"2\">\n"
    "      <overrides><values name=\"WorldObject\">"
    "<value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,-320,-40,-300,1\"/>"
    "</values></overrides>\n"
    "    </instance>\n" + mode.points +
    "  </AssignedLayer>\n"
    "</GameMode>\n";
}

// The refuelling race's further fuel pick-ups, on the far side of the circuit (placement ids 8
// and 9), so a tank can be topped up twice a lap.
constexpr PickupPlace kRefuelPickups[] = {{"FuelPickup_2", "FuelPickup", 540.0f, -2.0f}, {"FuelPickup_3", "FuelPickup", 760.0f, 2.0f}};
// Catch the trophy's spawn points a metre over the centre line every 100 m from the grid on
// (placement ids 8 to 15), which fill the slots ahead of the leader.
constexpr int kTrophySpawns = 8;

ModeObjects refuelObjects() {
  ModeObjects mode{"Refuel", "refuelling race", "", "", std::size(kRefuelPickups), 0};
  char line[512];
  for (size_t i = 0; i < std::size(kRefuelPickups); ++i) {
    std::snprintf(line, sizeof(line),
                  "    <instance name=\"%s\" uniqueid=\"%032zx\" template=\"%s\" wopsid=\"%zu\">\n"
                  "      <overrides><values name=\"root\"><value name=\"transform\" type=\"matrix4\" value=\"%s\"/>"
                  "</values></overrides>\n    </instance>\n",
                  kRefuelPickups[i].name, 0x540 + i, kRefuelPickups[i].templateName, kFirstPickupId + std::size(kPickups) + i,
                  pickupTransform(kRefuelPickups[i]).c_str());
    mode.objects += line;
  }
  return mode;
}

// The points race's gates across the road every 60 m from 150 m on (placement ids 8 to 19): runs
// of three blue gates, each run closed by a red one, the last run's red one yellow.
constexpr int kGates = 12;

ModeObjects gateObjects() {
  ModeObjects mode{"Gates", "points-gate", "", "", kGates, 0};
  char line[640];
  for (int i = 0; i < kGates; ++i) {
    const PickupPlace at{"", "", 150.0f + 60.0f * static_cast<float>(i), 0.0f};
    const int colour = i % 4 != 3 ? 1 : i == kGates - 1 ? 2 : 0;  // blue, red, yellow
    std::snprintf(line, sizeof(line),
                  "    <instance name=\"PointsGate_%d\" uniqueid=\"%032x\" template=\"PointsGate\" wopsid=\"%d\">\n"
                  "      <overrides><values name=\"root\"><value name=\"transform\" type=\"matrix4\" value=\"%s\"/></values>"
                  "<values name=\"gate\"><value name=\"GateColour\" type=\"int32\" value=\"%d\"/></values></overrides>\n"
                  "    </instance>\n",
                  i + 1, 0x560 + i, kFirstPickupId + static_cast<int>(std::size(kPickups)) + i, pickupTransform(at).c_str(), colour);
    mode.objects += line;
  }
  return mode;
}

ModeObjects trophyObjects() {
  ModeObjects mode{"Catch The Trophy", "catch-the-trophy", "", "", 0, kTrophySpawns};
  char line[512];
  for (int i = 0; i < kTrophySpawns; ++i) {
    const PickupPlace at{"", "", 100.0f + 100.0f * static_cast<float>(i), 0.0f};
    std::snprintf(line, sizeof(line),
                  "    <instance name=\"TrophySpawn_%d\" uniqueid=\"%032x\" template=\"TrophySpawn\" wopsid=\"%d\">\n"
                  "      <overrides><values name=\"WorldObject\"><value name=\"transform\" type=\"matrix4\" value=\"%s\"/>"
                  "</values></overrides>\n    </instance>\n",
                  i + 1, 0x550 + i, kFirstPickupId + static_cast<int>(std::size(kPickups)) + i, pickupTransform(at).c_str());
    mode.points += line;
  }
  return mode;
}
} // namespace

std::string KtKartTrackPlacement::modePlacement(const char* file) {
  const std::string name = file;
  if (name == "refuel") return placementFile(refuelObjects());
  if (name == "trophies") return placementFile(trophyObjects());
  if (name == "gates") return placementFile(gateObjects());
  return placementFile(ModeObjects{"Race", "race", "", "", 0, 0});
}

// The device tiers' placement files ("wops_Harbour_perf_low" for the two lower tiers,
// "wops_Harbour_perf_high" for the upper): one marker, or two for the upper tiers, placed after
// the race mode's objects and out of the karts' way as theirs are.
std::string KtKartTrackPlacement::tierPlacement(int markers) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!-- The test track's placed objects for a device tier: written by kt_kart_track_writer. -->\n"
                     "<GameMode WorldObjectCount=\"" + std::to_string(markers) + "\" Name=\"Race\" LayerCount=\"1\">\n"
                     "  <AssignedLayer WorldObjectCount=\"" + std::to_string(markers) + "\" LayerType=\"Object\">\n";
  for (int i = 0; i < markers; ++i) {
    char instance[512];
    std::snprintf(instance, sizeof(instance),
                  "    <instance name=\"TierMarker_%d\" uniqueid=\"%032x\" template=\"TrackScenery\" wopsid=\"%d\">\n"
                  "      <overrides><values name=\"WorldObject\"><value name=\"transform\" type=\"matrix4\" "
                  "value=\"1,0,0,0,0,1,0,0,0,0,1,0,%d,-40,-310,1\"/></values></overrides>\n    </instance>\n",
                  i, 0x510 + markers * 16 + i, i, -300 - 10 * i);
    text += instance;
  }
  return text + "  </AssignedLayer>\n</GameMode>\n";
}


// The slab slides 3 m to its right over 2 s and back over 2 s: looped, it runs there and back
// without a jump.
KtKartTrackPlacement::ClipFiles KtKartTrackPlacement::slideClip() {
  const KtAnimPackImage keys =
      KtAnimPackBuilder::packet(1, {{"slab", 3, {0.0f, 2.0f, 4.0f}, {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}}});
  return {keys.data, keys.package, KtAnimPackBuilder::clip("slide", {kSlideKeysId}, {})};
}

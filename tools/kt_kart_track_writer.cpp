// Writes the karts' test track from one centre line into a folder: a closed circuit of about
// 1 km with a slope, a banked bend, a crest and a walled bend, whose road, kerbs, grass, pads
// and walls carry their own physics materials (a cooked terrain), the flat ground under it
// as a "JPAK" track package, the materials with their surface properties, a kart template,
// a start grid of twelve karts with their drivers, the race objects (eight kart spawn points and
// the finish line), a spline jump (ramp, trigger zone and path)
// a visibility set ("PV") over the circuit with its blob, the track space (a main route along
// the centre line whose volumes name their rendering sets) and its splines (the AI's racing line
// and the main power-up line) and the AI spline data; and what the renderer draws: the circuit's road and grass meshes,
// the kart (intact and damaged body, wheels) and its driver, helmet and helmet attachment, each
// a model over its mesh groups, materials, one plain-colour
// material type and its vertex and index buffers (data and blob files), with the scenery object
// placing the circuit's model.
//   kt_kart_track_writer OUTDIR
#include "kt_kart_circuit.h"
#include "kt_kart_track_assets.h"
#include "kt_kart_track_grid.h"
#include "kt_kart_track_placement.h"
#include "kt_material_type_builder.h"
#include "kt_mesh_group_builder.h"
#include "kt_model_builder.h"
#include "kt_physics_cook.h"
#include "kt_pvs_builder.h"
#include "kt_render_buffer_builder.h"
#include "kt_track_package_builder.h"

#include "gfx/kt_gfx_types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {
constexpr float kGroundDepth = 0.05f;  // the package's ground lies just under the circuit
constexpr float kKartHeight = KtKartTrackGrid::kKartHeight;
constexpr uint64_t kGateBarrierGuid = 0x4B54A0;  // the shortcut gate barrier's model ("PYRB")
constexpr float kShortcutSide = 11.0f;  // the shortcut gate's lane, right of the centre line on the grass

uint32_t tag(const char* text) {
  uint32_t word;
  std::memcpy(&word, text, 4);
  return word;
}

const char* const kMaterials =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- The test track's physics materials: its road, grass, rough grass, walls (bouncy too), rumble\n"
    "     strips, speed pads and a super-sticky strip, the ground under them, the sample world's crate\n"
    "     wood, the kart-to-world box, the shortcut gates' barriers and the weapons' tagged shapes\n"
    "     (the safety car's and bottle rocket's too), whose contact rules decide which weapons end\n"
    "     each other. -->\n"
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
    "  <MATERIAL name='GATE' restitution='0.2' friction='0.3'>\n"
    "    <PROPERTIES driveable='false' audioCollisionMaterial='0x12'/>\n"
    "  </MATERIAL>\n"
    "  <MATERIAL name='ENER'/>\n"
    "  <MATERIAL name='HOME'/>\n"
    "  <MATERIAL name='RICO'/>\n"
    "  <MATERIAL name='TRAP'/>\n"
    "  <MATERIAL name='SAFE'/>\n"
    "  <MATERIAL name='BOTL'/>\n"
    "</MATERIALS>\n";

const std::string kTemplates =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- The test track's kart: a world object carrying a kart component named \"kart\" and the\n"
    "     kart's rig (tools/anim/kart_network.txt), whose wheel hub bones place the wheels, and its\n"
    "     attachment points (the exhausts behind the seat, the roof, the racing-line battery over the\n"
    "     seat), its presentation (the kart animation controller and events; the driver, a world\n"
    "     object of its own with the drivers' network, tools/anim/driver_network.txt, and its model,\n"
    "     which the controller links as its \"DriverBody\"; the helmet and the helmet's attachment,\n"
    "     objects with a model each, linked as \"DriverHelmet\" and \"DriverHelmetAtt\"). The kart's\n"
    "     model comes before its controller, which finds the model's body and wheel groups.\n"
    "     The spline jump: a ramp, and the trigger zone at its top with the path the karts follow.\n"
    "     A grid slot's spawn point (race.xml), where the race builds the kart of that slot. -->\n"
    "<templates count=\"14\">\n"
    "  <template name=\"KartRacer\">\n"
    "    <components size=\"8\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"kart\" type=\"Kart\"/>"
    "<component name=\"rig\" type=\"Morpheme\"/><component name=\"points\" type=\"Attachment\"/>"
    "<component name=\"exist\" type=\"Exist\"/><component name=\"model\" type=\"Model\"/>"
    "<component name=\"skin\" type=\"KartSkinTest\"/><component name=\"events\" type=\"KartEvents\"/></component>\n"
    "    </components>\n"
    + KtKartTrackGrid::kartDefaults("root", "model", 4936753) +
    "  </template>\n"
    "  <template name=\"KartRacerDriver\">\n"
    "    <components size=\"6\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"model\" type=\"Model\"/>"
    "<component name=\"rig\" type=\"Morpheme\"/>"
    "<component name=\"exist\" type=\"Exist\"/><component name=\"driver\" type=\"KartDriver\"/>"
    "<component name=\"events\" type=\"KartDriverEvents\"/></component>\n"
    "    </components>\n"
    "    <defaults>\n"
    "      <values name=\"model\">\n"
    "        <value name=\"uri\" type=\"assetguid\" value=\"4936754\"/>\n"
    "      </values>\n"
    "      <values name=\"rig\">\n"
    "        <value name=\"network\" type=\"assetguid\" value=\"238018\"/>\n"
    "      </values>\n"
    "    </defaults>\n"
    "  </template>\n";

// A pick-up (or a points gate, its component named part): its trigger zone (size in metres) and
// its component of that type (the registry's 15-character short name); with a star, a two-part
// model whose first part is the pick-up's own (its pad and button) and whose second part is the
// star, each a model of that id.
std::string pickupTemplate(const char* name, const char* type, const char* size, const char* part = "pickup",
                           uint64_t star = 0, uint64_t base = 0) {
  char models[512] = "";
  if (star != 0)
    std::snprintf(models, sizeof(models),
                  "      <values name=\"models\">\n"
                  "        <value name=\"uri0\" type=\"uint64\" value=\"%llu\"/>\n"
                  "        <value name=\"uri1\" type=\"uint64\" value=\"%llu\"/>\n"
                  "      </values>\n",
                  static_cast<unsigned long long>(base), static_cast<unsigned long long>(star));
  char text[2048];
  std::snprintf(text, sizeof(text),
                "  <template name=\"%s\">\n"
                "    <components size=\"%d\">\n"
                "      <component name=\"root\" type=\"WorldObject\"><component name=\"zone\" type=\"StaticPhysics\"/>"
                "%s<component name=\"%s\" type=\"%s\"/></component>\n"
                "    </components>\n"
                "    <defaults>\n%s"
                "      <values name=\"zone\">\n"
                "        <value name=\"shape\" type=\"shortname\" value=\"box\"/>\n"
                "        <value name=\"colour\" type=\"rgba\" value=\"255,200,0,255\"/>\n"
                "        <value name=\"has_local_xform\" type=\"bool\" value=\"0\"/>\n"
                "        <value name=\"local_xform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"/>\n"
                "        <value name=\"size\" type=\"vector3\" value=\"%s\"/>\n"
                "        <value name=\"radius\" type=\"float\" value=\"0\"/>\n"
                "        <value name=\"length\" type=\"float\" value=\"0\"/>\n"
                "        <value name=\"isTriggerZone\" type=\"bool\" value=\"1\"/>\n"
                "      </values>\n"
                "    </defaults>\n"
                "  </template>\n",
                name, star != 0 ? 4 : 3, star != 0 ? "<component name=\"models\" type=\"MultiModel\"/>" : "", part, type,
                models, size);
  return text;
}

// The rest of the templates, after the drivers' parts.
const std::string kPlacedTemplates =
    "  <template name=\"KartSpawn\">\n"
    "    <components size=\"2\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"KartSpawn\" type=\"KartSpawn\"/></component>\n"
    "    </components>\n"
    "  </template>\n"
    "  <template name=\"SplineJumpRamp\">\n"
    "    <components size=\"2\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"shape\" type=\"StaticPhysics\"/></component>\n"
    "    </components>\n"
    "    <defaults>\n"
    "      <values name=\"shape\">\n"
    "        <value name=\"shape\" type=\"shortname\" value=\"box\"/>\n"
    "        <value name=\"colour\" type=\"rgba\" value=\"200,120,40,255\"/>\n"
    "        <value name=\"has_local_xform\" type=\"bool\" value=\"0\"/>\n"
    "        <value name=\"local_xform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"/>\n"
    "        <value name=\"size\" type=\"vector3\" value=\"8,0.4,10\"/>\n"
    "        <value name=\"radius\" type=\"float\" value=\"0\"/>\n"
    "        <value name=\"length\" type=\"float\" value=\"0\"/>\n"
    "        <value name=\"isTriggerZone\" type=\"bool\" value=\"0\"/>\n"
    "      </values>\n"
    "    </defaults>\n"
    "  </template>\n"
    "  <template name=\"SplineJump\">\n"
    "    <components size=\"4\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"zone\" type=\"StaticPhysics\"/>"
    "<component name=\"path\" type=\"SplineAnimation\"/><component name=\"jump\" type=\"SplineJmpTrigr\"/></component>\n"
    "    </components>\n"
    "    <defaults>\n"
    "      <values name=\"zone\">\n"
    "        <value name=\"shape\" type=\"shortname\" value=\"box\"/>\n"
    "        <value name=\"colour\" type=\"rgba\" value=\"0,255,255,255\"/>\n"
    "        <value name=\"has_local_xform\" type=\"bool\" value=\"0\"/>\n"
    "        <value name=\"local_xform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"/>\n"
    "        <value name=\"size\" type=\"vector3\" value=\"8,2,2\"/>\n"
    "        <value name=\"radius\" type=\"float\" value=\"0\"/>\n"
    "        <value name=\"length\" type=\"float\" value=\"0\"/>\n"
    "        <value name=\"isTriggerZone\" type=\"bool\" value=\"1\"/>\n"
    "      </values>\n"
    "      <values name=\"jump\">\n"
    "        <value name=\"jumpDuration\" type=\"float\" value=\"2.0\"/>\n"
    "      </values>\n"
    "    </defaults>\n"
    "  </template>\n"
    "  <template name=\"TrackScenery\">\n"
    "    <components size=\"2\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"model\" type=\"Model\"/></component>\n"
    "    </components>\n"
    "  </template>\n"
    // a rack of attachment points (the game values' "rack" definition) that attaches its first
    // and third targets at its points 0 and 2 once they exist
    "  <template name=\"MarkerRack\">\n"
    "    <components size=\"4\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"points\" type=\"Attachment\"/>"
    "<component name=\"helper\" type=\"AttachmentHelper\"/><component name=\"auto\" type=\"AutoAttacher\"/></component>\n"
    "    </components>\n"
    "    <defaults>\n"
    "      <values name=\"helper\">\n"
    "        <value name=\"CollectionName\" type=\"shortname\" value=\"rack\"/>\n"
    "      </values>\n"
    "    </defaults>\n"
    "  </template>\n"
    "  <template name=\"Crowd\">\n"
    "    <components size=\"2\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"crowd\" type=\"CrowdComponent\"/></component>\n"
    "    </components>\n"
    "    <defaults>\n"
    "      <values name=\"crowd\">\n"
    "        <value name=\"MinDelay\" type=\"float\" value=\"0.0\"/>\n"
    "        <value name=\"MaxDelay\" type=\"float\" value=\"0.4\"/>\n"
    "      </values>\n"
    "    </defaults>\n"
    "  </template>\n"
    + pickupTemplate("PowerupPickup", "PowerupPickup", "3,2,3", "pickup", 4936842, 4936880) + pickupTemplate("FloatingPickup", "FloatPowerupPic", "4,3,4") +
    pickupTemplate("FuelPickup", "FuelPickup", "10,3,3") + pickupTemplate("PointsGate", "PointsGate", "14,4,2", "gate") +
    "</templates>\n";

// A driver's part drawn by its own object: a world object with a model (uri) and an existence
// component, which the kart's controller links.
std::string partTemplate(const char* name, uint64_t uri) {
  char text[640];
  std::snprintf(text, sizeof(text),
                "  <template name=\"%s\">\n"
                "    <components size=\"3\">\n"
                "      <component name=\"root\" type=\"WorldObject\"><component name=\"model\" type=\"Model\"/>"
                "<component name=\"exist\" type=\"Exist\"/></component>\n"
                "    </components>\n"
                "    <defaults>\n"
                "      <values name=\"model\">\n"
                "        <value name=\"uri\" type=\"assetguid\" value=\"%llu\"/>\n"
                "      </values>\n"
                "    </defaults>\n"
                "  </template>\n",
                name, static_cast<unsigned long long>(uri));
  return text;
}

// The karts of the grid, one a place.
std::string instances() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- The test track's twelve karts on the start grid, two abreast behind the start line. -->\n"
      "<instances count=\"" + std::to_string(KtKartTrackGrid::kPlaces) + "\">\n";
  for (int k = 0; k < KtKartTrackGrid::kPlaces; ++k) {
    KtKartCircuit::Frame f;
    float x = 0.0f, z = 0.0f;
    KtKartTrackGrid::place(k, f, x, z);
    char line[768];
    std::snprintf(line, sizeof(line),
                  "  <instance name=\"KartRacer_%d\" template=\"KartRacer\" uniqueid=\"000000000000000000000000000001%02d\">\n"
                  "    <overrides>\n"
                  "      <values name=\"root\">\n"
                  "        <value name=\"transform\" type=\"matrix4\" value=\"%.4f,0,%.4f,0,0,1,0,0,%.4f,0,%.4f,0,%.3f,%.3f,%.3f,1\"/>\n"
                  "      </values>\n"
                  "      <values name=\"skin\">\n"
                  "        <value name=\"DriverBody\" type=\"worldobjectid\" value=\"000000000000000000000000000003%02d\"/>\n"
                  "        <value name=\"DriverHelmet\" type=\"worldobjectid\" value=\"000000000000000000000000000005%02d\"/>\n"
                  "        <value name=\"DriverHelmetAtt\" type=\"worldobjectid\" value=\"000000000000000000000000000006%02d\"/>\n"
                  "      </values>\n"
                  "    </overrides>\n"
                  "  </instance>\n",
                  k + 1, k + 1, f.rx, f.rz, f.fx, f.fz, x, kKartHeight, z, k + 1, k + 1, k + 1);
    text += line;
  }
  return text + "</instances>\n";
}

// The race's objects: eight kart spawn points on the first eight grid places (grid slots 0-7),
// facing the start, and the finish line across the road at the start line (angle 0).
constexpr int kSpawnPoints = 8;

std::string raceObjects() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- The test track's race objects: eight kart spawn points on the grid and the finish line. -->\n"
      "<instances count=\"" + std::to_string(kSpawnPoints + 1) + "\">\n";
  char line[768];
  // gridIndex < 0: no "KartSpawn" values (the finish line)
  const auto place = [&](const char* name, const char* templ, int id, const KtKartCircuit::Frame& f, float x, float z, int gridIndex) {
    char spawn[128] = "";
    if (gridIndex >= 0)
      std::snprintf(spawn, sizeof(spawn),
                    "      <values name=\"KartSpawn\">\n"
                    "        <value name=\"GridIndex\" type=\"uint32\" value=\"%d\"/>\n"
                    "      </values>\n",
                    gridIndex);
    std::snprintf(line, sizeof(line),
                  "  <instance name=\"%s\" template=\"%s\" uniqueid=\"000000000000000000000000000007%02d\">\n"
                  "    <overrides>\n"
                  "      <values name=\"root\">\n"
                  "        <value name=\"transform\" type=\"matrix4\" value=\"%.4f,0,%.4f,0,0,1,0,0,%.4f,0,%.4f,0,%.3f,0,%.3f,1\"/>\n"
                  "      </values>\n"
                  "%s"
                  "    </overrides>\n"
                  "  </instance>\n",
                  name, templ, id, f.rx, f.rz, f.fx, f.fz, x, z, spawn);
    text += line;
  };
  for (int k = 0; k < kSpawnPoints; ++k) {
    KtKartCircuit::Frame f;
    float x = 0.0f, z = 0.0f;
    KtKartTrackGrid::place(k, f, x, z);
    char name[32];
    std::snprintf(name, sizeof(name), "KartSpawn_%d", k + 1);
    place(name, "KartSpawn", k + 1, f, x, z, k);
  }
  const KtKartCircuit::Frame start = KtKartCircuit::centre(0.0f);
  place("FinishLine_1", "FinishLine", kSpawnPoints + 1, start, start.x, start.z, -1);
  return text + "</instances>\n";
}

// The pit lane's place: along the centre line from the start line, and to the side of it.
constexpr float kPitLaneAt = 500.0f;
constexpr float kPitLaneSide = 11.0f;

// The trackside cameras after the start line, each with its zone on the grass beside the road
// (off the racing line: in the race only a kart that steers in sets one off; after the finish the
// post-event camera cuts to them from the route sections linked in the track space).
struct TracksideCamera {
  const char* name;
  const char* templateName;
  float s;  // metres along the centre line
  int firstSection;
};
constexpr float kCameraSide = 12.0f;
constexpr TracksideCamera kTracksideCameras[] = {{"TracksideCamera_1", "TracksideCameraStatic", 110.0f, 11},
                                                 {"TracksideCamera_2", "TracksideCameraAnimated", 210.0f, 21}};
constexpr int kLinkedSections = 2;  // each camera's route sections

// The grid karts' drivers, helmets and helmet attachments, each kart's controller linking its
// own three as "DriverBody", "DriverHelmet" and "DriverHelmetAtt"; they ride with their karts
// once linked.
std::string drivers() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- The drivers of the test track's twelve karts, their helmets and the helmets' attachments. -->\n"
      "<instances count=\"" + std::to_string(3 * KtKartTrackGrid::kPlaces) + "\">\n";
  static const struct {
    const char* name;
    const char* templateName;
    int idBlock;
  } kParts[] = {{"KartDriver", "KartRacerDriver", 3}, {"KartHelmet", "KartRacerHelmet", 5}, {"KartHelmetAtt", "KartRacerHelmetAtt", 6}};
  for (const auto& part : kParts)
    for (int k = 0; k < KtKartTrackGrid::kPlaces; ++k) {
      char line[320];
      std::snprintf(line, sizeof(line),
                    "  <instance name=\"%s_%d\" template=\"%s\" uniqueid=\"0000000000000000000000000000%02d%02d\">\n"
                    "    <overrides>\n"
                    "      <values name=\"root\"/>\n"
                    "    </overrides>\n"
                    "  </instance>\n",
                    part.name, k + 1, part.templateName, part.idBlock, k + 1);
      text += line;
    }
  return text + "</instances>\n";
}

// The track space (gameplay and art): a main route of level volumes at the centre line's points
// and heights (a kart reset onto the plateau must land on it, not on the ground under it; the game values' "tracks.kart_test.centre_line", to the centimetre: from 125 m before the
// start line, 25 a straight 10 m apart and 25 a bend), from the first point ahead of the first grid
// kart; wide and tall enough
// for the grass, the crest's jumps and the slope's rise. Each volume's rendering properties name
// the straights' or the bends' lighting and fog, dry and wet, and the track's sky, post-process
// and misc sets (all in the game values).
constexpr int kCentrePoints = 100;

// The centre line's points and heights to the centimetre, in driving order from the first ahead of the first
// grid kart, and the part of the circuit each lies in.
// kPoints (a multiple of four) spreads the points evenly over each straight and bend.
template <int kPoints = kCentrePoints>
void centrePoints(float px[kPoints], float py[kPoints], float pz[kPoints], int part[kPoints]) {
  float x[kPoints], y[kPoints], z[kPoints];
  int p0[kPoints];
  const float half = 0.5f * KtKartCircuit::kStraight, arc = KtKartCircuit::kRadius * 3.14159265f;
  const float partStart[4] = {-half, half, half + arc, half + arc + KtKartCircuit::kStraight};
  const float partLength[4] = {KtKartCircuit::kStraight, arc, KtKartCircuit::kStraight, arc};
  for (int k = 0; k < kPoints; ++k) {
    const int p = k / (kPoints / 4);
    const float along = partLength[p] * static_cast<float>(k % (kPoints / 4)) / (kPoints / 4);
    const KtKartCircuit::Frame c = KtKartCircuit::centre(partStart[p] + along);
    x[k] = std::round(c.x * 100.0f) / 100.0f;
    y[k] = std::round(c.y * 100.0f) / 100.0f;
    z[k] = std::round(c.z * 100.0f) / 100.0f;
    p0[k] = c.part;
  }
  KtKartCircuit::Frame grid;
  float gx = 0.0f, gz = 0.0f;
  KtKartTrackGrid::place(0, grid, gx, gz);
  int start = 0;
  float best = 1e30f;
  for (int k = 0; k < kPoints; ++k) {
    const float dx = x[k] - gx, dz = z[k] - gz;
    if (dx * grid.fx + dz * grid.fz > 0.0f && dx * dx + dz * dz < best) best = dx * dx + dz * dz, start = k;
  }
  for (int n = 0; n < kPoints; ++n) {
    const int i = (start + n) % kPoints;
    px[n] = x[i], py[n] = y[i], pz[n] = z[i], part[n] = p0[i];
  }
}

// The pit lane's route: from the road 55 m before the pit, out to the pit's side over the lane
// and back onto the road 55 m after it, a volume every 10 m (the last ends on the road). The
// computer drivers follow its line into the pit when their karts are damaged.
constexpr float kPitRouteFrom = kPitLaneAt - 55.0f;
constexpr int kPitRouteVolumes = 11;
constexpr float kPitRouteStep = 10.0f;

struct PitRoutePoint {
  float x, y, z;
};

PitRoutePoint pitRoutePoint(float s) {
  // smooth out and back over 30 m at each end
  const float out = std::clamp((s - kPitRouteFrom) / 30.0f, 0.0f, 1.0f);
  const float back = std::clamp((kPitRouteFrom + kPitRouteVolumes * kPitRouteStep - s) / 30.0f, 0.0f, 1.0f);
  const float t = std::min(out, back);
  const float lane = kPitLaneSide * t * t * (3.0f - 2.0f * t);
  const KtKartCircuit::Frame f = KtKartCircuit::centre(s);
  return {std::round((f.x + lane * f.rx) * 100.0f) / 100.0f, std::round(f.y * 100.0f) / 100.0f,
          std::round((f.z + lane * f.rz) * 100.0f) / 100.0f};
}

std::string pitRoute() {
  std::string text = "  <VolumeList type=\"pits\" name=\"pit_1\" numVolumes=\"" + std::to_string(kPitRouteVolumes) + "\">\n";
  for (int n = 0; n < kPitRouteVolumes; ++n) {
    const PitRoutePoint a = pitRoutePoint(kPitRouteFrom + kPitRouteStep * n);
    const PitRoutePoint b = pitRoutePoint(kPitRouteFrom + kPitRouteStep * (n + 1));
    float fx = b.x - a.x, fz = b.z - a.z;
    const float length = std::sqrt(fx * fx + fz * fz);
    fx /= length, fz /= length;
    char line[512];
    std::snprintf(line, sizeof(line),
                  "    <Volume id=\"%d\" wNeg=\"4\" wPos=\"4\" twNeg=\"3\" twPos=\"3\" hNeg=\"10\" hPos=\"30\" "
                  "position=\"%.2f,%.2f,%.2f\" direction=\"%.7f,0,%.7f\" up=\"0,1,0\">\n",
                  n, static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z), static_cast<double>(fx),
                  static_cast<double>(fz));
    text += line;
    if (n == kPitRouteVolumes - 1) {
      std::snprintf(line, sizeof(line),
                    "      <Property type=\"end_point\"><Property_EndPoint position=\"%.2f,%.2f,%.2f\" at=\"%.7f,0,%.7f\" "
                    "up=\"0,1,0\" wPos=\"4\" wNeg=\"4\" hNeg=\"10\" hPos=\"30\"/></Property>\n",
                    static_cast<double>(b.x), static_cast<double>(b.y), static_cast<double>(b.z), static_cast<double>(fx),
                    static_cast<double>(fz));
      text += line;
    }
    text += "    </Volume>\n";
  }
  return text + "  </VolumeList>\n";
}

// The pit lane's line through its route's points, for the computer drivers.
std::string pitKnots(const char* indent) {
  std::string knots;
  for (int n = 0; n <= kPitRouteVolumes; ++n) {
    const PitRoutePoint p = pitRoutePoint(kPitRouteFrom + kPitRouteStep * n);
    char line[96];
    std::snprintf(line, sizeof(line), "%s<Knot x=\"%.2f\" y=\"0\" z=\"%.2f\"/>\n", indent, static_cast<double>(p.x),
                  static_cast<double>(p.z));
    knots += line;
  }
  return knots;
}

std::string trackSpace() {
  constexpr int kPoints = kCentrePoints;
  float px[kPoints], py[kPoints], pz[kPoints];
  int part[kPoints];
  centrePoints(px, py, pz, part);
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The test track's track space: written by "
                     "kt_kart_track_writer. -->\n<Trackspace>\n  <VolumeList type=\"main\" name=\"main\" numVolumes=\"" +
                     std::to_string(kPoints) + "\">\n";
  for (int n = 0; n < kPoints; ++n) {
    const int i = n, j = (n + 1) % kPoints;
    float fx = px[j] - px[i], fz = pz[j] - pz[i];
    const float length = std::sqrt(fx * fx + fz * fz);
    fx /= length, fz /= length;
    const std::string look = part[i] == 1 || part[i] == 3 ? "kart_test_bend" : "kart_test_straight";
    char line[512];
    std::snprintf(line, sizeof(line),
                  "    <Volume id=\"%d\" wNeg=\"16\" wPos=\"16\" twNeg=\"6\" twPos=\"6\" hNeg=\"10\" hPos=\"30\" "
                  "position=\"%.2f,%.2f,%.2f\" direction=\"%.7f,0,%.7f\" up=\"0,1,0\">\n",
                  n, static_cast<double>(px[i]), static_cast<double>(py[i]), static_cast<double>(pz[i]), static_cast<double>(fx), static_cast<double>(fz));
    text += line;
    for (const TracksideCamera& c : kTracksideCameras)
      if (n >= c.firstSection && n < c.firstSection + kLinkedSections)
        text += std::string("      <Property type=\"post_event_camera\"><Property_PostEventCamera camera_name=\"") + c.name +
                "\"/></Property>\n";
    for (const char* type : {"standard", "wet_weather"}) {
      const std::string wet = type[0] == 'w' ? "_wet" : "";
      text += std::string("      <Property type=\"rendering\"><Property_Rendering type=\"") + type + "\" Lighting_Name=\"" + look +
              wet + "\" Atmospherics_Name=\"" + look + wet + "\" Sky_Name=\"kart_test" + wet +
              "\" PostProcess_Name=\"kart_test\" Misc_Name=\"kart_test\"/></Property>\n";
    }
    text += "    </Volume>\n";
  }
  return text + "  </VolumeList>\n" + pitRoute() + "</Trackspace>\n";
}

// The centre line's points as "Knot" elements, each line opening with indent: level ones for the
// computer drivers' lines, or with the road's heights.
template <int kPoints = kCentrePoints>
std::string centreKnots(const char* indent, bool heights) {
  float px[kPoints], py[kPoints], pz[kPoints];
  int part[kPoints];
  centrePoints<kPoints>(px, py, pz, part);
  std::string knots;
  for (int n = 0; n < kPoints; ++n) {
    char line[96], y[16] = "0";
    if (heights) std::snprintf(y, sizeof(y), "%.2f", static_cast<double>(py[n]));
    // + 0 writes a point rounded to minus zero as 0.00
    std::snprintf(line, sizeof(line), "%s<Knot x=\"%.2f\" y=\"%s\" z=\"%.2f\"/>\n", indent, static_cast<double>(px[n] + 0.0f), y,
                  static_cast<double>(pz[n] + 0.0f));
    knots += line;
  }
  return knots;
}

// The power-up line carries the bottle rocket's rider on the road, so it keeps the road's heights,
// a knot every 5 m: one on the kicker's lip, and none that cuts into the slope or the crest.
constexpr int kPowerupKnots = 2 * kCentrePoints;

// The track's splines: the AI's racing line through the centre line's points and the main
// power-up line along the road (the loader closes each loop on its first knot).
std::string splines() {
  const std::string knots = centreKnots("    ", false);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The test track's splines: written by kt_kart_track_writer. "
         "-->\n<rootnode>\n  <AiSpline name=\"main\" count=\"" + std::to_string(kCentrePoints) + "\">\n" + knots +
         "  </AiSpline>\n  <PowerupSpline name=\"main\">\n" + centreKnots<kPowerupKnots>("    ", true) +
         "  </PowerupSpline>\n  <TrackSpaceSpline name=\"pit_1\">\n" + pitKnots("    ") + "  </TrackSpaceSpline>\n</rootnode>\n";
}

// The AI spline data: the AI's main racing line through the centre line's points, ending where it
// starts as the track's own AI spline does (an open line, so both lines answer alike).
std::string aiSplines() {
  const std::string knots = centreKnots("      ", false);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The test track's AI spline data: written by "
         "kt_kart_track_writer. -->\n<rootnode>\n  <AI_Splines dds=\"0\">\n    <AI_Spline name=\"ai_line_0\" count=\"" +
         std::to_string(kCentrePoints + 1) + "\">\n" + knots + knots.substr(0, knots.find('\n') + 1) +
         "    </AI_Spline>\n  </AI_Splines>\n</rootnode>\n";
}

// A frame along the centre line at distance s, its forward axis pitched up by pitch radians, as
// the text of a matrix4 value (columns right, up, forward, position), raised by lift and moved
// side metres to the right.
std::string pitchedFrame(float s, float pitch, float lift, float side = 0.0f) {
  KtKartCircuit::Frame f = KtKartCircuit::centre(s);
  f.x += side * f.rx, f.z += side * f.rz;
  const float c = std::cos(pitch), n = std::sin(pitch);
  char text[256];
  std::snprintf(text, sizeof(text), "%.4f,0,%.4f,0,%.4f,%.4f,%.4f,0,%.4f,%.4f,%.4f,0,%.3f,%.3f,%.3f,1", f.rx, f.rz, -f.fx * n, c,
                -f.fz * n, f.fx * c, n, f.fz * c, f.x, f.y + lift, f.z);
  return text;
}

// The clip slab's model: one node, "slab", that its clip moves (it draws nothing; its box does).
constexpr uint64_t kSlabModelId = 0x4B5435;

// The rail slab's path asset and where the slab starts (its placing in movers()).
constexpr uint64_t kRailPathId = 0x4B5490;
constexpr float kRailAt = 100.0f;

// The moving race objects' templates (their own document: only what spawns them needs the
// mover factories).
const char* const kMoverTemplates =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- The test track's moving platforms: a sliding slab, a turning slab, a slab on a path and\n"
    "     a lily pad, each a solid box that karts drive onto, a walkway zone, a shockwave spawner and\n"
    "     a slab its clip slides. -->\n"
    "<templates count=\"8\">\n"
    "  <template name=\"MoverNodeMarker\">\n"
    "    <components size=\"2\">\n"
    "      <component name=\"root\" type=\"WorldObject\"><component name=\"node\" type=\"MoverNode\"/></component>\n"
    "    </components>\n"
    "    <defaults>\n"
    "      <values name=\"node\">\n"
    "        <value name=\"AnimationTime\" type=\"float\" value=\"4\"/>\n"
    "        <value name=\"EaseInOutShape\" type=\"shortname\" value=\"linear\"/>\n"
    "        <value name=\"EaseInOutPoint1\" type=\"vector4\" value=\"0,0,0,0\"/>\n"
    "        <value name=\"EaseInOutPoint2\" type=\"vector4\" value=\"0,0,0,0\"/>\n"
    "        <value name=\"Angle\" type=\"float\" value=\"0\"/>\n"
    "      </values>\n"
    "    </defaults>\n"
    "  </template>\n";

// A slab template: the box, the mover settings (running from the start, ping-pong or loop),
// and its mover with the extra components and values given.
std::string moverTemplate(const char* name, const char* type, const char* loop, const std::string& extraComponents,
                          const std::string& extraValues) {
  return std::string("  <template name=\"") + name + "\">\n    <components size=\"" + (extraComponents.empty() ? "4" : "5") +
         "\">\n      <component name=\"root\" type=\"WorldObject\"><component name=\"shape\" type=\"StaticPhysics\"/>"
         "<component name=\"settings\" type=\"MoverBase\"/>" + extraComponents + "<component name=\"mover\" type=\"" + type +
         "\"/></component>\n    </components>\n    <defaults>\n      <values name=\"shape\">\n"
         "        <value name=\"shape\" type=\"shortname\" value=\"box\"/>\n"
         "        <value name=\"colour\" type=\"rgba\" value=\"90,90,200,255\"/>\n"
         "        <value name=\"has_local_xform\" type=\"bool\" value=\"0\"/>\n"
         "        <value name=\"local_xform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"/>\n"
         "        <value name=\"size\" type=\"vector3\" value=\"6,0.4,6\"/>\n"
         "        <value name=\"radius\" type=\"float\" value=\"0\"/>\n"
         "        <value name=\"length\" type=\"float\" value=\"0\"/>\n"
         "        <value name=\"isTriggerZone\" type=\"bool\" value=\"0\"/>\n"
         "      </values>\n      <values name=\"settings\">\n"
         "        <value name=\"AnimTrigger\" type=\"bool\" value=\"1\"/>\n"
         "        <value name=\"LoopBehaviour\" type=\"shortname\" value=\"" + loop + "\"/>\n"
         "        <value name=\"DestroyOnCollision\" type=\"bool\" value=\"0\"/>\n"
         "        <value name=\"GhostOnCollision\" type=\"bool\" value=\"0\"/>\n"
         "        <value name=\"SlowOnCollision\" type=\"bool\" value=\"0\"/>\n"
         "        <value name=\"PushBackStrength\" type=\"float\" value=\"0\"/>\n"
         "        <value name=\"StartSpeed\" type=\"float\" value=\"1\"/>\n"
         "        <value name=\"StartDisabled\" type=\"bool\" value=\"0\"/>\n"
         "        <value name=\"NetworkHostControlled\" type=\"bool\" value=\"0\"/>\n"
         "      </values>\n" + extraValues + "    </defaults>\n  </template>\n";
}

// The walkway: a zone over the road (karts overlap it, nothing stands on it) that carries what
// is in it forwards at 6 m/s.
std::string walkwayTemplate() {
  return "  <template name=\"Walkway\">\n    <components size=\"3\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"shape\" type=\"StaticPhysics\"/>"
         "<component name=\"walkway\" type=\"Travellator\"/></component>\n    </components>\n    <defaults>\n"
         "      <values name=\"shape\">\n        <value name=\"shape\" type=\"shortname\" value=\"box\"/>\n"
         "        <value name=\"colour\" type=\"rgba\" value=\"200,160,40,255\"/>\n"
         "        <value name=\"has_local_xform\" type=\"bool\" value=\"0\"/>\n"
         "        <value name=\"local_xform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"/>\n"
         "        <value name=\"size\" type=\"vector3\" value=\"8,1.6,10\"/>\n"
         "        <value name=\"radius\" type=\"float\" value=\"0\"/>\n"
         "        <value name=\"length\" type=\"float\" value=\"0\"/>\n"
         "        <value name=\"isTriggerZone\" type=\"bool\" value=\"1\"/>\n      </values>\n"
         "      <values name=\"walkway\">\n        <value name=\"EventActivated\" type=\"bool\" value=\"0\"/>\n"
         "        <value name=\"Speed\" type=\"float\" value=\"6\"/>\n      </values>\n"
         "    </defaults>\n  </template>\n";
}

// Scenery that sets off a shockwave when its object's "SpawnWeapon" event fires (the shockwave
// goes off ownerless at the world's origin, the middle of the infield).
std::string spawnerTemplate() {
  return "  <template name=\"ShockwaveSpawner\">\n    <components size=\"3\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"events\" type=\"Event\"/>"
         "<component name=\"spawner\" type=\"WeaponSpawner\"/></component>\n    </components>\n    <defaults>\n"
         "      <values name=\"spawner\">\n        <value name=\"WeaponType\" type=\"dstring\" value=\"Shockwave\"/>\n"
         "        <value name=\"Template\" type=\"dstring\" value=\"\"/>\n"
         "        <value name=\"InstancePath\" type=\"dstring\" value=\"\"/>\n"
         "        <value name=\"InstanceName\" type=\"dstring\" value=\"\"/>\n      </values>\n"
         "    </defaults>\n  </template>\n";
}

std::string moverTemplates() {
  const std::string nodes = "<component name=\"nodes\" type=\"Collection\"/>";
  return std::string(kMoverTemplates) +
         moverTemplate("MoverSlab", "MoverBasic", "ping pong", nodes,
                       "      <values name=\"nodes\">\n        <value name=\"node1\" type=\"dstring\" value=\"MoverSlabEnd_1\"/>\n"
                       "      </values>\n") +
         moverTemplate("MoverTurntable", "MoverSpinner", "loop", nodes,
                       "      <values name=\"nodes\">\n        <value name=\"node1\" type=\"dstring\" value=\"MoverTurn_1\"/>\n"
                       "        <value name=\"node2\" type=\"dstring\" value=\"MoverTurn_2\"/>\n      </values>\n"
                       "      <values name=\"mover\">\n        <value name=\"AxisVector\" type=\"vector4\" value=\"0,1,0,0\"/>\n"
                       "        <value name=\"OffsetVector\" type=\"vector4\" value=\"0,0,0,0\"/>\n      </values>\n") +
         moverTemplate("MoverRail", "MoverSpline", "ping pong", "",
                       "      <values name=\"mover\">\n        <value name=\"Spline\" type=\"assetguid\" value=\"" +
                           std::to_string(kRailPathId) + "\"/>\n"
                       "        <value name=\"AnimationTime\" type=\"float\" value=\"4\"/>\n"
                       "        <value name=\"Interpolation\" type=\"shortname\" value=\"linear\"/>\n      </values>\n") +
         "  <template name=\"LilyPad\">\n    <components size=\"3\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"shape\" type=\"StaticPhysics\"/>"
         "<component name=\"pad\" type=\"Lillypad\"/></component>\n    </components>\n    <defaults>\n"
         "      <values name=\"shape\">\n        <value name=\"shape\" type=\"shortname\" value=\"box\"/>\n"
         "        <value name=\"colour\" type=\"rgba\" value=\"40,160,60,255\"/>\n"
         "        <value name=\"has_local_xform\" type=\"bool\" value=\"0\"/>\n"
         "        <value name=\"local_xform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"/>\n"
         "        <value name=\"size\" type=\"vector3\" value=\"6,0.4,6\"/>\n"
         "        <value name=\"radius\" type=\"float\" value=\"0\"/>\n"
         "        <value name=\"length\" type=\"float\" value=\"0\"/>\n"
         "        <value name=\"isTriggerZone\" type=\"bool\" value=\"0\"/>\n      </values>\n"
         "      <values name=\"pad\">\n        <value name=\"timeToLower\" type=\"float\" value=\"1\"/>\n"
         "        <value name=\"distanceToLower\" type=\"float\" value=\"0.3\"/>\n"
         "        <value name=\"delayBeforeRise\" type=\"float\" value=\"1\"/>\n"
         "        <value name=\"timeToRise\" type=\"float\" value=\"2\"/>\n      </values>\n"
         "    </defaults>\n  </template>\n" + walkwayTemplate() + spawnerTemplate() +
         moverTemplate("MoverClip", "MoverAnimation", "loop", "<component name=\"model\" type=\"Model\"/>",
                       "      <values name=\"model\">\n        <value name=\"uri\" type=\"assetguid\" value=\"" +
                           std::to_string(kSlabModelId) + "\"/>\n      </values>\n"
                       "      <values name=\"mover\">\n        <value name=\"Animation\" type=\"assetguid\" value=\"" +
                           std::to_string(KtKartTrackPlacement::kSlideClipId) + "\"/>\n      </values>\n") +
         "</templates>\n";
}

// The rail slab's path: from where it stands 6 m on along the centre line, in the path files'
// z-up axes (x, -z, y of the game). The first knot's event 1 fires as each pass begins.
std::string railPath() {
  std::string knots;
  for (float s : {kRailAt, kRailAt + 6.0f}) {
    const KtKartCircuit::Frame f = KtKartCircuit::centre(s);
    char knot[128];
    std::snprintf(knot, sizeof(knot), "      <Knot x=\"%.3f\" y=\"%.3f\" z=\"%.3f\"%s/>\n", f.x, -f.z, f.y + 0.1f,
                  s == kRailAt ? " eventID=\"1\"" : "");
    knots += knot;
  }
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- The rail slab's path: written by kt_kart_track_writer. -->\n"
         "<VYRAsset>\n  <ResourceData>\n    <Spline name=\"rail\" count=\"2\" closed=\"0\">\n" +
         knots + "    </Spline>\n  </ResourceData>\n</VYRAsset>\n";
}

// The moving platforms on the first straight: a slab sliding 4 m on over 4 s and back, a
// turntable, a rail slab sliding 6 m along its path, a lily pad, a walkway over the road, a
// shockwave spawner in the infield and a slab its clip slides across the road and back. The racing karts drive over
// the two slabs; the turntable, which would spin them the wrong way, and the pad stand at the
// road's right edge.
constexpr float kAside = 8.0f;
std::string movers() {
  const struct {
    const char* name;
    const char* tmpl;
    float s;
    const char* extra;
    float side;
  } kPlaced[] = {{"MoverSlab_1", "MoverSlab", 40.0f, "", 0.0f},
                 {"MoverSlabEnd_1", "MoverNodeMarker", 44.0f, "", 0.0f},
                 {"MoverTurntable_1", "MoverTurntable", 70.0f, "", kAside},
                 {"MoverTurn_1", "MoverNodeMarker", 70.0f, "<value name=\"Angle\" type=\"float\" value=\"180\"/>", kAside},
                 {"MoverTurn_2", "MoverNodeMarker", 70.0f, "<value name=\"Angle\" type=\"float\" value=\"360\"/>", kAside},
                 {"MoverRail_1", "MoverRail", kRailAt, "", 0.0f},
                 {"LilyPad_1", "LilyPad", 130.0f, "", kAside},
                 {"Walkway_1", "Walkway", 56.0f, "", 0.0f},
                 {"ShockwaveSpawner_1", "ShockwaveSpawner", 20.0f, "", -20.0f},
                 {"MoverClip_1", "MoverClip", 80.0f, "", 0.0f}};
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!-- The test track's moving platforms (templates in mover_templates.xml). -->\n"
                     "<instances count=\"" + std::to_string(sizeof(kPlaced) / sizeof(kPlaced[0])) + "\">\n";
  uint32_t id = 0x301;
  for (const auto& p : kPlaced) {
    char unique[40];
    std::snprintf(unique, sizeof(unique), "%032x", id++);
    text += std::string("  <instance name=\"") + p.name + "\" template=\"" + p.tmpl + "\" uniqueid=\"" + unique + "\">\n"
            "    <overrides>\n      <values name=\"root\">\n        <value name=\"transform\" type=\"matrix4\" value=\"" +
            pitchedFrame(p.s, 0.0f, 0.1f, p.side) + "\"/>\n      </values>\n";
    if (p.extra[0] != 0) text += std::string("      <values name=\"node\">\n        ") + p.extra + "\n      </values>\n";
    text += "    </overrides>\n  </instance>\n";
  }
  return text + "</instances>\n";
}

// The spline jump on the flat last straight, 115 m before the start line: a ramp rising 1.2 m
// over 10 m, the trigger zone over its top edge and the path from there through a 4.5 m high arc
// to the landing 40 m on.
std::string splineJump() {
  constexpr float kRampLength = 10.0f, kRampRise = 1.2f, kThickness = 0.4f;
  const float kRampStart = KtKartCircuit::length() - 115.0f;
  const float pitch = std::atan2(kRampRise, kRampLength);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- The test track's spline jump on the last straight: its ramp, and its trigger zone with\n"
      "     the path a kart follows for two seconds (world positions, centre-line heights). -->\n"
      "<instances count=\"2\">\n";
  // the box's centre sits half its thickness under the ramp's mid-point
  text += "  <instance name=\"SplineJumpRamp_1\" template=\"SplineJumpRamp\" uniqueid=\"00000000000000000000000000000201\">\n"
          "    <overrides>\n      <values name=\"root\">\n        <value name=\"transform\" type=\"matrix4\" value=\"" +
          pitchedFrame(kRampStart + 0.5f * kRampLength, pitch, 0.5f * kRampRise - 0.5f * kThickness) +
          "\"/>\n      </values>\n    </overrides>\n  </instance>\n";
  text += "  <instance name=\"SplineJump_1\" template=\"SplineJump\" uniqueid=\"00000000000000000000000000000202\">\n"
          "    <overrides>\n      <values name=\"root\">\n        <value name=\"transform\" type=\"matrix4\" value=\"" +
          pitchedFrame(kRampStart + kRampLength, 0.0f, kRampRise + 1.0f) + "\"/>\n      </values>\n";
  const struct {
    float s, height;
  } kKnots[] = {{kRampStart + kRampLength, kRampRise + kKartHeight},
                {kRampStart + 20.0f, 3.5f},
                {kRampStart + 30.0f, 4.5f},
                {kRampStart + 40.0f, 3.5f},
                {kRampStart + 50.0f, kKartHeight}};
  char line[256];
  std::snprintf(line, sizeof(line), "      <values name=\"path\">\n        <value name=\"knotCount\" type=\"int32\" value=\"%zu\"/>\n",
                sizeof(kKnots) / sizeof(kKnots[0]));
  text += line;
  for (size_t k = 0; k < sizeof(kKnots) / sizeof(kKnots[0]); ++k) {
    const KtKartCircuit::Frame f = KtKartCircuit::centre(kKnots[k].s);
    std::snprintf(line, sizeof(line), "        <value name=\"knot%zu\" type=\"vector3\" value=\"%.3f,%.3f,%.3f\"/>\n", k, f.x,
                  f.y + kKnots[k].height, f.z);
    text += line;
  }
  return text + "      </values>\n    </overrides>\n  </instance>\n</instances>\n";
}

// A template's default values of its trigger zone "zone": a box of size, drawn in colour.
std::string zone(const char* colour, const char* size) {
  return std::string("      <values name=\"zone\">\n"
                     "        <value name=\"shape\" type=\"shortname\" value=\"box\"/>\n"
                     "        <value name=\"colour\" type=\"rgba\" value=\"") + colour + "\"/>\n"
         "        <value name=\"has_local_xform\" type=\"bool\" value=\"0\"/>\n"
         "        <value name=\"local_xform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"/>\n"
         "        <value name=\"size\" type=\"vector3\" value=\"" + size + "\"/>\n"
         "        <value name=\"radius\" type=\"float\" value=\"0\"/>\n"
         "        <value name=\"length\" type=\"float\" value=\"0\"/>\n"
         "        <value name=\"isTriggerZone\" type=\"bool\" value=\"1\"/>\n"
         "      </values>\n";
}

// The gates' templates: a purchase gate with a teleport link (its trigger zone across the road),
// the teleport's exit, a shortcut gate (its barrier a static body of "gate_barrier.pyrb", written
// beside the track by kt_rigid_body_model_writer: one "GATE" box 8 m wide, 3 m high, 0.6 m deep)
// and the shortcut gate's reset location.
std::string gateTemplates() {
  return std::string("  <template name=\"PurchaseGateWTeleport\">\n"
                     "    <components size=\"8\">\n"
                     "      <component name=\"root\" type=\"WorldObject\"><component name=\"zone\" type=\"StaticPhysics\"/>"
                     "<component name=\"control\" type=\"PurchaseControl\"/><component name=\"network\" type=\"PurchaseNetwork\"/>"
                     "<component name=\"visual\" type=\"PurchaseVisual\"/><component name=\"audible\" type=\"PurchaseAudible\"/>"
                     "<component name=\"trigger\" type=\"StaticVsKart\"/><component name=\"link\" type=\"TeleExitLink\"/></component>\n"
                     "    </components>\n"
                     "    <defaults>\n") +
         zone("0,255,255,255", "14,3,4") +
         "      <values name=\"link\">\n"
         "        <value name=\"linkId\" type=\"dstring\" value=\"gate_exit\"/>\n"
         "      </values>\n"
         "    </defaults>\n"
         "  </template>\n"
         "  <template name=\"TeleportExit\">\n"
         "    <components size=\"2\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"exit\" type=\"TeleExitControl\"/></component>\n"
         "    </components>\n"
         "    <defaults>\n"
         "      <values name=\"exit\">\n"
         "        <value name=\"linkId\" type=\"dstring\" value=\"gate_exit\"/>\n"
         "      </values>\n"
         "    </defaults>\n"
         "  </template>\n"
         "  <template name=\"ShortcutGate\">\n"
         "    <components size=\"6\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"barrier\" type=\"StaticBody\"/>"
         "<component name=\"control\" type=\"ShortcutGate\"/><component name=\"network\" type=\"ShortcutNetwork\"/>"
         "<component name=\"visual\" type=\"ShortcutVisual\"/><component name=\"audible\" type=\"ShortcutAudible\"/></component>\n"
         "    </components>\n"
         "    <defaults>\n"
         "      <values name=\"barrier\">\n"
         "        <value name=\"guid\" type=\"assetguid\" value=\"" + std::to_string(kGateBarrierGuid) + "\"/>\n"
         "        <value name=\"colGroup\" type=\"uint8\" value=\"18\"/>\n"
         "      </values>\n"
         "    </defaults>\n"
         "  </template>\n"
         "  <template name=\"ShortcutGateReset\">\n"
         "    <components size=\"2\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"location\" type=\"ShortcutGateRes\"/></component>\n"
         "    </components>\n"
         "  </template>\n";
}

// The gameplay objects' templates (their own document: only the gameplay object system's
// factories build them): a star coin, a kart trigger volume, a power-up gravity box and the gates.
std::string gameplayTemplates() {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!-- The test track's gameplay objects: a star coin, a kart trigger volume, a power-up gravity box and the gates. -->\n"
                     "<templates count=\"7\">\n"
                     "  <template name=\"StarPickup\">\n"
                     "    <components size=\"6\">\n"
                     "      <component name=\"root\" type=\"WorldObject\"><component name=\"control\" type=\"StarControl\"/>"
                     "<component name=\"network\" type=\"StarNetwork\"/><component name=\"visual\" type=\"StarVisual\"/>"
                     "<component name=\"audible\" type=\"StarAudible\"/><component name=\"trigger\" type=\"SphereVsKart\"/></component>\n"
                     "    </components>\n"
                     "    <defaults>\n"
                     "      <values name=\"trigger\">\n"
                     "        <value name=\"collisionGroup\" type=\"dstring\" value=\"Star\"/>\n"
                     "        <value name=\"radius\" type=\"float\" value=\"1.0\"/>\n"
                     "      </values>\n"
                     "    </defaults>\n"
                     "  </template>\n"
                     "  <template name=\"KartTriggerVolume\">\n"
                     "    <components size=\"3\">\n"
                     "      <component name=\"root\" type=\"WorldObject\"><component name=\"zone\" type=\"StaticPhysics\"/>"
                     "<component name=\"trigger\" type=\"StaticVsKart\"/></component>\n"
                     "    </components>\n"
                     "    <defaults>\n") +
         zone("255,0,255,255", "14,3,4") +
         "    </defaults>\n"
         "  </template>\n"
         "  <template name=\"GravityBox\">\n"
         "    <components size=\"3\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"zone\" type=\"StaticPhysics\"/>"
         "<component name=\"box\" type=\"GravityTriggerB\"/></component>\n"
         "    </components>\n"
         "    <defaults>\n" +
         zone("255,255,0,255", "14,6,12") +
         "      <values name=\"box\">\n"
         "        <value name=\"gravityModifier\" type=\"float\" value=\"0.5\"/>\n"
         "      </values>\n"
         "    </defaults>\n"
         "  </template>\n" +
         gateTemplates() + "</templates>\n";
}

// The gameplay objects on the first straight: three star coins on the centre line 60, 80 and
// 100 m after the start line (ids 1-3), a kart trigger volume across the road at 150 m and a
// gravity box over it at 200 m; a purchase gate across the road at 125 m (id 4) whose teleport
// leads to its exit on the back straight at 600 m (id 5), and a shortcut gate's barrier at 175 m
// (id 6) across a lane of the grass beside the road, where the racing karts do not go, with its
// reset location 10 m before it.
std::string gameplayObjects() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- The test track's gameplay objects: three star coins, a kart trigger volume, a gravity box, a purchase\n"
      "     gate with its teleport's exit and a shortcut gate with its reset location. -->\n"
      "<instances count=\"9\">\n";
  char line[768];
  // side: metres right of the centre line
  const auto place = [&](const char* name, const char* templ, int id, float s, float lift, const char* extra, float side = 0.0f) {
    KtKartCircuit::Frame f = KtKartCircuit::centre(s);
    f.x += f.rx * side, f.z += f.rz * side;
    std::snprintf(line, sizeof(line),
                  "  <instance name=\"%s\" template=\"%s\" uniqueid=\"000000000000000000000000000003%02d\">\n"
                  "    <overrides>\n"
                  "      <values name=\"root\">\n"
                  "        <value name=\"transform\" type=\"matrix4\" value=\"%.4f,0,%.4f,0,0,1,0,0,%.4f,0,%.4f,0,%.3f,%.3f,%.3f,1\"/>\n"
                  "      </values>\n%s"
                  "    </overrides>\n"
                  "  </instance>\n",
                  name, templ, id, f.rx, f.rz, f.fx, f.fz, f.x, f.y + lift, f.z, extra);
    text += line;
  };
  for (int k = 0; k < 3; ++k) {
    char name[32], ids[256];
    std::snprintf(name, sizeof(name), "StarPickup_%d", k + 1);
    std::snprintf(ids, sizeof(ids),
                  "      <values name=\"control\"><value name=\"WOPSUniqueId\" type=\"int32\" value=\"%d\"/></values>\n"
                  "      <values name=\"network\"><value name=\"WOPSUniqueId\" type=\"int32\" value=\"%d\"/></values>\n",
                  k + 1, k + 1);
    place(name, "StarPickup", k + 1, 60.0f + 20.0f * static_cast<float>(k), 0.8f, ids);
  }
  place("KartTriggerVolume_1", "KartTriggerVolume", 4, 150.0f, 1.5f, "");
  place("GravityBox_1", "GravityBox", 5, 200.0f, 3.0f, "");
  const auto wops = [](const char* part, int id) {
    char values[160];
    std::snprintf(values, sizeof(values), "      <values name=\"%s\"><value name=\"WOPSUniqueId\" type=\"int32\" value=\"%d\"/></values>\n",
                  part, id);
    return std::string(values);
  };
  place("PurchaseGate_1", "PurchaseGateWTeleport", 6, 125.0f, 1.5f, (wops("control", 4) + wops("network", 4)).c_str());
  place("TeleportExit_1", "TeleportExit", 7, 600.0f, 0.5f, wops("exit", 5).c_str());
  place("ShortcutGate_1", "ShortcutGate", 8, 175.0f, 1.5f,
        (wops("network", 6) + "      <values name=\"control\"><value name=\"ResetLocationID\" type=\"int32\" value=\"1\"/></values>\n").c_str(),
        kShortcutSide);
  place("ShortcutGateReset_1", "ShortcutGateReset", 9, 165.0f, 0.5f,
        "      <values name=\"location\"><value name=\"ID\" type=\"int32\" value=\"1\"/></values>\n", kShortcutSide);
  return text + "</instances>\n";
}

// The pit's templates (their own document: only the damage race system's factories build them):
// a pit lane volume, a pit-warning trigger volume and a pit-warning point.
std::string pitTemplates() {
  const char* const warning = "        <value name=\"warningId\" type=\"int32\" value=\"1\"/>\n";
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!-- The test track's pit: a pit lane, a pit-warning trigger and a pit-warning point (warning 1). -->\n"
                     "<templates count=\"3\">\n"
                     "  <template name=\"PitLane\">\n"
                     "    <components size=\"3\">\n"
                     "      <component name=\"root\" type=\"WorldObject\"><component name=\"zone\" type=\"StaticPhysics\"/>"
                     "<component name=\"lane\" type=\"PitLaneComponent\"/></component>\n"
                     "    </components>\n"
                     "    <defaults>\n") +
         zone("0,255,0,255", "6,3,20") +
         "    </defaults>\n"
         "  </template>\n"
         "  <template name=\"PitWarningTrigger\">\n"
         "    <components size=\"3\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"zone\" type=\"StaticPhysics\"/>"
         "<component name=\"trigger\" type=\"DmgPitWarnTrig\"/></component>\n"
         "    </components>\n"
         "    <defaults>\n" +
         zone("0,128,255,255", "14,3,4") + "      <values name=\"trigger\">\n" + warning + "      </values>\n" +
         "    </defaults>\n"
         "  </template>\n"
         "  <template name=\"PitWarningPoint\">\n"
         "    <components size=\"2\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"point\" type=\"DmgPitWarnPnt\"/></component>\n"
         "    </components>\n"
         "    <defaults>\n"
         "      <values name=\"point\">\n" + warning + "      </values>\n"
         "    </defaults>\n"
         "  </template>\n"
         "</templates>\n";
}

// The pit on the back straight: its lane on the grass beside the road 500 m after the start line
// (off the racing line: only a kart that steers in is repaired), its warning across the road
// 60 m before it and its point at the lane.
std::string pitObjects() {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!-- The test track's pit: a pit lane, its warning trigger and its warning point. -->\n"
                     "<instances count=\"3\">\n";
  char line[640];
  const auto place = [&](const char* name, const char* templ, int id, float s, float lane, float lift) {
    const KtKartCircuit::Frame f = KtKartCircuit::centre(s);
    std::snprintf(line, sizeof(line),
                  "  <instance name=\"%s\" template=\"%s\" uniqueid=\"000000000000000000000000000009%02d\">\n"
                  "    <overrides>\n"
                  "      <values name=\"root\">\n"
                  "        <value name=\"transform\" type=\"matrix4\" value=\"%.4f,0,%.4f,0,0,1,0,0,%.4f,0,%.4f,0,%.3f,%.3f,%.3f,1\"/>\n"
                  "      </values>\n"
                  "    </overrides>\n"
                  "  </instance>\n",
                  name, templ, id, f.rx, f.rz, f.fx, f.fz, f.x + lane * f.rx, f.y + lift, f.z + lane * f.rz);
    text += line;
  };
  place("PitLane_1", "PitLane", 1, kPitLaneAt, kPitLaneSide, 1.5f);
  place("PitWarningTrigger_1", "PitWarningTrigger", 2, kPitLaneAt - 60.0f, 0.0f, 1.5f);
  place("PitWarningPoint_1", "PitWarningPoint", 3, kPitLaneAt, kPitLaneSide, 1.0f);
  return text + "</instances>\n";
}

// The trackside cameras' settings for the zone component "camera" (world positions: the static
// camera's place is given per instance).
std::string tracksideCamera(const char* duration) {
  return std::string("      <values name=\"camera\">\n"
                     "        <value name=\"RelativePos\" type=\"bool\" value=\"0\"/>\n"
                     "        <value name=\"CameraPosition\" type=\"vector4\" value=\"0,0,0,1\"/>\n"
                     "        <value name=\"FixedTarget\" type=\"bool\" value=\"0\"/>\n"
                     "        <value name=\"RelativeTarget\" type=\"bool\" value=\"1\"/>\n"
                     "        <value name=\"LookAtPosition\" type=\"vector4\" value=\"0,0.5,0,1\"/>\n"
                     "        <value name=\"FOV\" type=\"float\" value=\"40\"/>\n"
                     "        <value name=\"Duration\" type=\"float\" value=\"") + duration + "\"/>\n"
         "        <value name=\"BlendTime\" type=\"float\" value=\"0.5\"/>\n"
         "        <value name=\"ExitCondition\" type=\"dstring\" value=\"time\"/>\n"
         "        <value name=\"MaximumDistance\" type=\"float\" value=\"80\"/>\n"
         "        <value name=\"PhysicsTest\" type=\"bool\" value=\"0\"/>\n"
         "      </values>\n";
}

// The trackside cameras' templates (their own document: the camera system's factory builds the
// zones): a standing camera and one travelling its path, each with its trigger zone.
std::string cameraTemplates() {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!-- The test track's trackside cameras: a standing one and one travelling a path. -->\n"
                     "<templates count=\"2\">\n"
                     "  <template name=\"TracksideCameraStatic\">\n"
                     "    <components size=\"3\">\n"
                     "      <component name=\"root\" type=\"WorldObject\"><component name=\"zone\" type=\"StaticPhysics\"/>"
                     "<component name=\"camera\" type=\"CameraTrigger\"/></component>\n"
                     "    </components>\n"
                     "    <defaults>\n") +
         zone("255,128,0,255", "6,3,10") + tracksideCamera("3") +
         "    </defaults>\n"
         "  </template>\n"
         "  <template name=\"TracksideCameraAnimated\">\n"
         "    <components size=\"4\">\n"
         "      <component name=\"root\" type=\"WorldObject\"><component name=\"zone\" type=\"StaticPhysics\"/>"
         "<component name=\"path\" type=\"SplineAnimation\"/><component name=\"camera\" type=\"CameraTrigger\"/></component>\n"
         "    </components>\n"
         "    <defaults>\n" +
         zone("128,0,255,255", "6,3,10") + tracksideCamera("4") +
         "    </defaults>\n"
         "  </template>\n"
         "</templates>\n";
}

std::string cameraObjects() {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!-- The test track's trackside cameras (templates in camera_templates.xml). -->\n"
                     "<instances count=\"2\">\n";
  char line[768];
  uint32_t id = 0xa01;
  for (const TracksideCamera& c : kTracksideCameras) {
    const KtKartCircuit::Frame f = KtKartCircuit::centre(c.s);
    std::snprintf(line, sizeof(line),
                  "  <instance name=\"%s\" template=\"%s\" uniqueid=\"%032x\">\n"
                  "    <overrides>\n"
                  "      <values name=\"root\">\n"
                  "        <value name=\"transform\" type=\"matrix4\" value=\"%.4f,0,%.4f,0,0,1,0,0,%.4f,0,%.4f,0,%.3f,%.3f,%.3f,1\"/>\n"
                  "      </values>\n",
                  c.name, c.templateName, id++, f.rx, f.rz, f.fx, f.fz, f.x + kCameraSide * f.rx, f.y + 1.5f,
                  f.z + kCameraSide * f.rz);
    text += line;
    if (c.templateName == std::string("TracksideCameraStatic")) {
      // standing on the left of the road, 5 m up, 20 m on
      const KtKartCircuit::Frame at = KtKartCircuit::centre(c.s + 20.0f);
      std::snprintf(line, sizeof(line),
                    "      <values name=\"camera\">\n"
                    "        <value name=\"CameraPosition\" type=\"vector4\" value=\"%.3f,%.3f,%.3f,1\"/>\n"
                    "      </values>\n",
                    at.x - kCameraSide * at.rx, at.y + 5.0f, at.z - kCameraSide * at.rz);
      text += line;
    } else {
      // a crane shot rising along the left of the road over 40 m
      text += "      <values name=\"path\">\n        <value name=\"knotCount\" type=\"int32\" value=\"3\"/>\n";
      for (int k = 0; k < 3; ++k) {
        const KtKartCircuit::Frame at = KtKartCircuit::centre(c.s + 20.0f * static_cast<float>(k));
        std::snprintf(line, sizeof(line), "        <value name=\"knot%d\" type=\"vector3\" value=\"%.3f,%.3f,%.3f\"/>\n", k,
                      at.x - kCameraSide * at.rx, at.y + 2.0f + 3.0f * static_cast<float>(k), at.z - kCameraSide * at.rz);
        text += line;
      }
      text += "        <value name=\"Interpolation\" type=\"shortname\" value=\"linear\"/>\n      </values>\n";
    }
    text += "    </overrides>\n  </instance>\n";
  }
  return text + "</instances>\n";
}

// The circuit as a track collision package, for the program's physics: the circuit's triangles
// cut into the cells of a 2^levels grid by their centres, each cell under a flat grass floor
// just below the road, every piece cooked over the whole square. Empty when a piece does not fit.
std::vector<uint8_t> circuitPackage(const KtCookSoup& circuit, const KtCookTerrainOptions& base, uint32_t levels, float size) {
  const uint32_t side = 1u << levels;
  const float cell = size / static_cast<float>(side);
  float low = -kGroundDepth, high = 0.0f;
  for (size_t v = 1; v < circuit.vertices.size(); v += 3) {
    low = std::min(low, circuit.vertices[v]);
    high = std::max(high, circuit.vertices[v]);
  }
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pieces;
  for (uint32_t row = 0; row < side; ++row)
    for (uint32_t column = 0; column < side; ++column) {
      const float x0 = -0.5f * size + static_cast<float>(column) * cell;
      const float z0 = -0.5f * size + static_cast<float>(row) * cell;
      KtCookSoup piece;
      const uint32_t a = piece.addVertex(x0, -kGroundDepth, z0), b = piece.addVertex(x0 + cell, -kGroundDepth, z0);
      const uint32_t c = piece.addVertex(x0, -kGroundDepth, z0 + cell), d = piece.addVertex(x0 + cell, -kGroundDepth, z0 + cell);
      piece.addTriangle(a, c, b, KtKartCircuit::kGrass);
      piece.addTriangle(b, c, d, KtKartCircuit::kGrass);
      std::vector<uint32_t> placed(circuit.vertexCount(), ~0u);  // the circuit's vertices shared within a piece
      for (uint32_t t = 0; t < circuit.triangleCount(); ++t) {
        const uint32_t* corner = &circuit.indices[3 * t];
        float cx = 0.0f, cz = 0.0f;
        for (int k = 0; k < 3; ++k) cx += circuit.vertices[3 * corner[k]], cz += circuit.vertices[3 * corner[k] + 2];
        cx /= 3.0f, cz /= 3.0f;
        if (cx < x0 || cx >= x0 + cell || cz < z0 || cz >= z0 + cell) continue;
        uint32_t at[3];
        for (int k = 0; k < 3; ++k) {
          uint32_t& slot = placed[corner[k]];
          if (slot == ~0u)
            slot = piece.addVertex(circuit.vertices[3 * corner[k]], circuit.vertices[3 * corner[k] + 1], circuit.vertices[3 * corner[k] + 2]);
          at[k] = slot;
        }
        piece.addTriangle(at[0], at[1], at[2], t < circuit.materials.size() ? circuit.materials[t] : 0);
      }
      KtCookTerrainOptions options = base;
      options.useBounds = true;
      const float boundsMin[3] = {-0.5f * size, low - 1.0f, -0.5f * size};
      const float boundsMax[3] = {0.5f * size, high + 1.0f, 0.5f * size};
      std::copy(boundsMin, boundsMin + 3, options.boundsMin);
      std::copy(boundsMax, boundsMax + 3, options.boundsMax);
      pieces.emplace_back(KtTrackPackageBuilder::cellName(levels, column, row), ktCookTerrain(piece, options));
      if (pieces.back().second.empty()) return {};
    }
  return KtTrackPackageBuilder::package(false, pieces);
}

// The object drawing the circuit's model, the two crowds of the stands (no billboard model yet:
// the crowd system tells them what to show all the same), and a rack that attaches two markers.
const char* const kScenery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- The test track's scenery: the circuit's road and grass, drawn by its model; two crowds; a\n"
    "     rack of attachment points holding two markers. -->\n"
    "<instances count=\"6\">\n"
    "  <instance name=\"TrackScenery_1\" template=\"TrackScenery\" uniqueid=\"00000000000000000000000000000401\">\n"
    "    <overrides>\n"
    "      <values name=\"model\">\n"
    "        <value name=\"uri\" type=\"assetguid\" value=\"4936752\"/>\n"
    "      </values>\n"
    "    </overrides>\n"
    "  </instance>\n"
    "  <instance name=\"Crowd_1\" template=\"Crowd\" uniqueid=\"00000000000000000000000000000402\">\n"
    "    <overrides><values name=\"root\">"
    "<value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,-330,-40,-300,1\"/>"
    "</values></overrides>\n"
    "  </instance>\n"
    "  <instance name=\"Crowd_2\" template=\"Crowd\" uniqueid=\"00000000000000000000000000000403\">\n"
    "    <overrides><values name=\"root\">"
    "<value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,-340,-40,-300,1\"/>"
    "</values></overrides>\n"
    "  </instance>\n"
    "  <instance name=\"MarkerRack_1\" template=\"MarkerRack\" uniqueid=\"00000000000000000000000000000404\">\n"
    "    <overrides>\n"
    "      <values name=\"root\">"
    "<value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,-320,-40,-300,1\"/></values>\n"
    "      <values name=\"auto\">\n"
    "        <value name=\"object01\" type=\"worldobjectid\" value=\"00000000000000000000000000000405\"/>\n"
    "        <value name=\"object03\" type=\"worldobjectid\" value=\"00000000000000000000000000000406\"/>\n"
    "      </values>\n"
    "    </overrides>\n"
    "  </instance>\n"
    "  <instance name=\"RackMarker_1\" template=\"TrackScenery\" uniqueid=\"00000000000000000000000000000405\">\n"
    "    <overrides><values name=\"root\">"
    "<value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,-310,-40,-300,1\"/>"
    "</values></overrides>\n"
    "  </instance>\n"
    "  <instance name=\"RackMarker_2\" template=\"TrackScenery\" uniqueid=\"00000000000000000000000000000406\">\n"
    "    <overrides><values name=\"root\">"
    "<value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,-300,-40,-300,1\"/>"
    "</values></overrides>\n"
    "  </instance>\n"
    "</instances>\n";

bool writeFile(const std::string& path, const void* data, size_t size) {
  FILE* out = std::fopen(path.c_str(), "wb");
  const bool ok = out != nullptr && std::fwrite(data, 1, size, out) == size;
  if (out != nullptr && std::fclose(out) != 0) return false;
  if (!ok) std::fprintf(stderr, "kt_kart_track_writer: cannot write %s\n", path.c_str());
  return ok;
}
} // namespace

// The circuit's box in 8 x 1 x 8 cells, every cell seeing both objects: the circuit and the karts.
std::vector<uint8_t> visibilitySet(float size) {
  KtPvsSource set;
  set.objects = {{"circuit", 0, 1}, {"kart", 1, 4}};
  const float half = 0.5f * size;
  const float a[3] = {half, 60.0f, half}, b[3] = {-half, -20.0f, -half};
  for (int i = 0; i < 3; ++i) {
    set.cornerA[i] = a[i];
    set.cornerB[i] = b[i];
  }
  set.counts[0] = set.counts[2] = 8;
  set.counts[1] = 1;
  const float cell[3] = {size / 8.0f, 80.0f, size / 8.0f};
  std::memcpy(set.gridVector, cell, sizeof(cell));
  set.storedSize = set.copySize = 1;
  for (uint32_t z = 0; z < 8; ++z)
    for (uint32_t x = 0; x < 8; ++x)
      set.cells.push_back({z * 8 + x, {b[0] + (float(x) + 0.5f) * cell[0], 20.0f, b[2] + (float(z) + 0.5f) * cell[2]}, {0x1F}});
  return set.bytes();
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  KtCookTerrainOptions options;
  options.materialIds.clear();
  options.leafSize = 12;  // a long thin circuit: coarser leaves keep the tree within its limits
  options.maxDepth = 9;
  for (uint32_t slot = 0; slot < KtKartCircuit::kSlotCount; ++slot) options.materialIds.push_back(tag(KtKartCircuit::materialTags()[slot]));
  const std::vector<uint8_t> circuit = ktCookTerrain(KtKartCircuit::soup(), options);
  if (circuit.empty()) {
    std::fprintf(stderr, "kt_kart_track_writer: the circuit does not fit a cooked terrain\n");
    return 1;
  }
  const float size = KtKartCircuit::kStraight + 2.0f * (KtKartCircuit::kRadius + KtKartCircuit::kRoadHalfWidth + KtKartCircuit::kGrassWidth) + 8.0f;
  const std::vector<uint8_t> ground =
      KtTrackPackageBuilder::terrainPackage(false, 2, 4, size, [](float, float) { return -kGroundDepth; });
  const std::vector<uint8_t> track = circuitPackage(KtKartCircuit::soup(), options, 3, size);
  if (track.empty()) {
    std::fprintf(stderr, "kt_kart_track_writer: a piece of the circuit does not fit a cooked terrain\n");
    return 1;
  }
  const std::string placed = instances();
  const std::string pickups = KtKartTrackPlacement::pickupObjects();
  const std::string race = raceObjects();
  const std::vector<uint8_t> visibility = visibilitySet(size);
  const std::vector<uint8_t> visibilityBlob = KtPvsSource::blob();
  const std::string jump = splineJump();
  const std::string gameplayKinds = gameplayTemplates();
  const std::string gameplay = gameplayObjects();
  const std::string pitKinds = pitTemplates();
  const std::string pit = pitObjects();
  const std::string cameraKinds = cameraTemplates();
  const std::string cameras = cameraObjects();
  const std::string moverKinds = moverTemplates();
  const std::string tierLow = KtKartTrackPlacement::tierPlacement(1), tierHigh = KtKartTrackPlacement::tierPlacement(2);
  const std::string placedMovers = movers();
  const std::string rail = railPath();
  const std::string seated = drivers();
  const std::string gridKinds = KtKartTrackGrid::spawnTemplates(kKartModel, kDriverModel, kHelmetModel);
  const std::string grid = KtKartTrackGrid::spawnPoints();
  const std::string templates = std::string(kTemplates) + partTemplate("KartRacerHelmet", kHelmetModel) +
                                partTemplate("KartRacerHelmetAtt", kPlumeModel) + kPlacedTemplates;
  const std::string space = trackSpace();
  const std::string lines = splines();
  const std::string aiLines = aiSplines();
  const bool ok = writeFile(dir + "circuit.terrain", circuit.data(), circuit.size()) &&
                  writeFile(dir + "ground.pak", ground.data(), ground.size()) &&
                  writeFile(dir + "circuit.pak", track.data(), track.size()) &&
                  writeFile(dir + "materials.xml", kMaterials, std::strlen(kMaterials)) &&
                  writeFile(dir + "templates.xml", templates.data(), templates.size()) &&
                  writeFile(dir + "instances.xml", placed.data(), placed.size()) &&
                  writeFile(dir + "race.xml", race.data(), race.size()) &&
                  writeFile(dir + "splinejump.xml", jump.data(), jump.size()) &&
                  writeFile(dir + "gameplay_templates.xml", gameplayKinds.data(), gameplayKinds.size()) &&
                  writeFile(dir + "gameplay.xml", gameplay.data(), gameplay.size()) &&
                  writeFile(dir + "pit_templates.xml", pitKinds.data(), pitKinds.size()) &&
                  writeFile(dir + "pit.xml", pit.data(), pit.size()) &&
                  writeFile(dir + "camera_templates.xml", cameraKinds.data(), cameraKinds.size()) &&
                  writeFile(dir + "cameras.xml", cameras.data(), cameras.size()) &&
                  writeFile(dir + "mover_templates.xml", moverKinds.data(), moverKinds.size()) &&
                  writeFile(dir + "movers.xml", placedMovers.data(), placedMovers.size()) &&
                  writeFile(dir + "rail_path.xml", rail.data(), rail.size()) &&
                  writeFile(dir + "drivers.xml", seated.data(), seated.size()) &&
                  writeFile(dir + "grid_templates.xml", gridKinds.data(), gridKinds.size()) &&
                  writeFile(dir + "grid.xml", grid.data(), grid.size()) &&
                  writeFile(dir + "circuit.pvs", visibility.data(), visibility.size()) &&
                  writeFile(dir + "circuit_pvs.info", visibilityBlob.data(), visibilityBlob.size()) &&
                  writeFile(dir + "scenery.xml", kScenery, std::strlen(kScenery)) &&
                  writeFile(dir + "wops_perf_low.xml", tierLow.data(), tierLow.size()) &&
                  writeFile(dir + "wops_perf_high.xml", tierHigh.data(), tierHigh.size()) &&
                  writeFile(dir + "pickups.xml", pickups.data(), pickups.size()) &&
                  writeFile(dir + "trackspace.xml", space.data(), space.size()) &&
                  writeFile(dir + "splines.xml", lines.data(), lines.size()) &&
                  writeFile(dir + "ai_splines.xml", aiLines.data(), aiLines.size());
  if (!ok) return 1;
  for (const char* mode : KtKartTrackPlacement::kModeFiles) {
    const std::string wops = KtKartTrackPlacement::modePlacement(mode);
    if (!writeFile(dir + "wops_" + mode + ".xml", wops.data(), wops.size())) return 1;
  }
  const KtKartTrackPlacement::ClipFiles slide = KtKartTrackPlacement::slideClip();
  if (!writeFile(dir + "slide_keys.dat", slide.keys.data(), slide.keys.size()) ||
      !writeFile(dir + "slide_keys.info", slide.keysPackage.data(), slide.keysPackage.size()) ||
      !writeFile(dir + "slide_clip.info", slide.clipPackage.data(), slide.clipPackage.size()))
    return 1;
  for (const RenderFile& file : renderAssets())
    if (!writeFile(dir + file.name + ".dat", file.data.data(), file.data.size()) ||
        !writeFile(dir + file.name + ".info", file.blob.data(), file.blob.size()))
      return 1;
  return 0;
}

// The test track's start grid: where each place is, the kart's shared defaults, and the templates
// and spawn points a race spawns its karts from.
#include "kt_kart_track_grid.h"

#include <cstdio>

namespace KtKartTrackGrid {

// Hands back two things that callers use together: f, the centre line's frame at k's row, for the
// heading, and x and z, the place itself, moved sideways from that frame. f.x and f.z stay on the
// centre line, so they are not the kart's position. No height is returned, so each caller writes
// its own.
void place(int k, KtKartCircuit::Frame& f, float& x, float& z) {
  // Integer division puts k and k + 1 of an even k in the same row: k = 4 and k = 5 both give row
  // 2, 20 m back. The 4 m of the first row also matters to the track space, whose volume 0 is the
  // nearest centre line point ahead of place 0. Moving the row past such a point renumbers the
  // volumes, and the trackside cameras' fixed section numbers would then link to other stretches
  // of road.
  const float back = 4.0f + 8.0f * static_cast<float>(k / 2);
  const float side = k % 2 == 0 ? -3.0f : 3.0f;
  f = KtKartCircuit::centre(-back);
  // The offset follows the frame's right axis, so even places stand 3 m left of the line and odd
  // ones 3 m right, whichever way the road points.
  x = f.x + side * f.rx;
  z = f.z + side * f.rz;
}

// Shared by the placed "KartRacer" and the spawned "SpawnableKart", which name their root and
// model components differently. The "rig" and "points" sets have fixed names, so a template using
// these defaults needs components with those two names.
std::string kartDefaults(const char* root, const char* model, uint64_t kartModel) {
  char head[512];
  // snprintf cuts text that is too long without an error, so both names and the fixed text must
  // fit in head.
  std::snprintf(head, sizeof(head),
                "    <defaults>\n"
                "      <values name=\"%s\">\n"
                "        <value name=\"transform\" type=\"matrix4\" value=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\"/>\n"
                "      </values>\n"
                "      <values name=\"%s\">\n"
                "        <value name=\"uri\" type=\"assetguid\" value=\"%llu\"/>\n"
                "      </values>\n",
                root, model, static_cast<unsigned long long>(kartModel));
  // pointCount has to agree with the numbered pairs below it, here point0 to point4.
  return head +
         std::string("      <values name=\"rig\">\n"
                     "        <value name=\"network\" type=\"assetguid\" value=\"238017\"/>\n"
                     "      </values>\n"
                     "      <values name=\"points\">\n"
                     "        <value name=\"pointCount\" type=\"int32\" value=\"5\"/>\n"
                     "        <value name=\"point0_name\" type=\"shortname\" value=\"exhaust\"/>\n"
                     "        <value name=\"point0_offset\" type=\"vector3\" value=\"0,0.3,-1.1\"/>\n"
                     "        <value name=\"point1_name\" type=\"shortname\" value=\"exhaust_left\"/>\n"
                     "        <value name=\"point1_offset\" type=\"vector3\" value=\"-0.3,0.3,-1.1\"/>\n"
                     "        <value name=\"point2_name\" type=\"shortname\" value=\"exhaust_right\"/>\n"
                     "        <value name=\"point2_offset\" type=\"vector3\" value=\"0.3,0.3,-1.1\"/>\n"
                     "        <value name=\"point3_name\" type=\"shortname\" value=\"roof\"/>\n"
                     "        <value name=\"point3_offset\" type=\"vector3\" value=\"0,1.2,0\"/>\n"
                     "        <value name=\"point4_name\" type=\"shortname\" value=\"battery_point\"/>\n"
                     "        <value name=\"point4_offset\" type=\"vector3\" value=\"0,1,-0.5\"/>\n"
                     "      </values>\n"
                     "    </defaults>\n");
}

// Builds the two driver templates first, in a buffer, then joins them after the kart's. The helmet
// and its add-on share "DriverHead", so both start with helmetModel.
std::string spawnTemplates(uint64_t kartModel, uint64_t driverModel, uint64_t helmetModel) {
  // The spawner's values go to the components named "WorldObject", "Model", "KartSkinTest" and
  // "Kart"; the models default to the test track's own when a livery names none.
  char driver[1024];
  // The finished text takes close to 1000 of the buffer's 1024 bytes, so another component or
  // value here needs a larger buffer, or the closing tags are lost. The two ids fill the
  // placeholders in order, body before head.
  std::snprintf(driver, sizeof(driver),
                "  <template name=\"DriverBody\">\n"
                "    <components size=\"6\">\n"
                "      <component name=\"WorldObject\" type=\"WorldObject\"><component name=\"Model\" type=\"Model\"/>"
                "<component name=\"rig\" type=\"Morpheme\"/>"
                "<component name=\"exist\" type=\"Exist\"/><component name=\"driver\" type=\"KartDriver\"/>"
                "<component name=\"events\" type=\"KartDriverEvents\"/></component>\n"
                "    </components>\n"
                "    <defaults>\n"
                "      <values name=\"Model\">\n"
                "        <value name=\"uri\" type=\"assetguid\" value=\"%llu\"/>\n"
                "      </values>\n"
                "      <values name=\"rig\">\n"
                "        <value name=\"network\" type=\"assetguid\" value=\"238018\"/>\n"
                "      </values>\n"
                "    </defaults>\n"
                "  </template>\n"
                "  <template name=\"DriverHead\">\n"
                "    <components size=\"3\">\n"
                "      <component name=\"WorldObject\" type=\"WorldObject\"><component name=\"Model\" type=\"Model\"/>"
                "<component name=\"exist\" type=\"Exist\"/></component>\n"
                "    </components>\n"
                "    <defaults>\n"
                "      <values name=\"Model\">\n"
                "        <value name=\"uri\" type=\"assetguid\" value=\"%llu\"/>\n"
                "      </values>\n"
                "    </defaults>\n"
                "  </template>\n",
                static_cast<unsigned long long>(driverModel), static_cast<unsigned long long>(helmetModel));
  // Each components size counts the root as well as its children: "SpawnableKart" has WorldObject
  // and seven inside it, so 8. The names given to kartDefaults must match the component names
  // written just above.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<!-- What the race's kart spawner builds each racer from at its grid slot: the kart (as the\n"
         "     placed \"KartRacer\"), the driver's body and the driver's head parts (the helmet and its\n"
         "     add-on), each component the spawner gives values to named after its type. -->\n"
         "<templates count=\"3\">\n"
         "  <template name=\"SpawnableKart\">\n"
         "    <components size=\"8\">\n"
         "      <component name=\"WorldObject\" type=\"WorldObject\"><component name=\"Kart\" type=\"Kart\"/>"
         "<component name=\"rig\" type=\"Morpheme\"/><component name=\"points\" type=\"Attachment\"/>"
         "<component name=\"exist\" type=\"Exist\"/><component name=\"Model\" type=\"Model\"/>"
         "<component name=\"KartSkinTest\" type=\"KartSkinTest\"/><component name=\"events\" type=\"KartEvents\"/></component>\n"
         "    </components>\n" +
         kartDefaults("WorldObject", "Model", kartModel) + "  </template>\n" + driver + "</templates>\n";
}

// The points use the "KartSpawn" template, which is written to templates.xml and not by
// spawnTemplates, so grid.xml relies on that document too.
std::string spawnPoints() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- The test track's start grid for a race that spawns its karts: a spawn point at kart height\n"
      "     on each of the twelve places, grid slot k on place k. -->\n"
      "<instances count=\"" + std::to_string(kPlaces) + "\">\n";
  for (int k = 0; k < kPlaces; ++k) {
    KtKartCircuit::Frame f;
    float x = 0.0f, z = 0.0f;
    place(k, f, x, z);
    char line[768];
    // The matrix rows are right, up, forward and position. Up is fixed at 0,1,0 and the height is
    // kKartHeight alone, without the road's own height, which suits a grid on level road at height
    // 0. Names and ids count from 1 but GridIndex from 0: k = 11 gives GridSpawn_12, an id ending
    // in b12 and GridIndex 11.
    std::snprintf(line, sizeof(line),
                  "  <instance name=\"GridSpawn_%d\" template=\"KartSpawn\" uniqueid=\"00000000000000000000000000000b%02d\">\n"
                  "    <overrides>\n"
                  "      <values name=\"root\">\n"
                  "        <value name=\"transform\" type=\"matrix4\" value=\"%.4f,0,%.4f,0,0,1,0,0,%.4f,0,%.4f,0,%.3f,%.3f,%.3f,1\"/>\n"
                  "      </values>\n"
                  "      <values name=\"KartSpawn\">\n"
                  "        <value name=\"GridIndex\" type=\"uint32\" value=\"%d\"/>\n"
                  "      </values>\n"
                  "    </overrides>\n"
                  "  </instance>\n",
                  k + 1, k + 1, f.rx, f.rz, f.fx, f.fz, x, kKartHeight, z, k);
    text += line;
  }
  return text + "</instances>\n";
}

} // namespace KtKartTrackGrid

// The karts' test fixture: the sample test track loaded into a kart system and a physics world.
#include "kart_test_world.h"

#include "camera_audio/world_animation/mover_manager_system.h"
#include "kart/kart_splinejump_trigger_component.h"
#include "physics/components/kt_static_physics_component.h"

#include "kart_test_tuning.h"
#include "game/track/track_space_fixture.h"
#include "track/track_space_system.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_value_container.h"
#include "base/value/kt_value_list.h"
#include "base/xml/kt_xml_reader.h"
#include "physics/collision/kt_physics_material_table.h"
#include "framework/gamevalues/game_value.h"
#include "physics/collision/kt_track_package.h"
#include "physics/kt_physics.h"
#include "physics/collision/kt_collision_geometry.h"
#include "physics/kt_physics_object.h"
#include "physics/shapes/kt_collision_terrain.h"
#include "physics/solver/kt_physics_simulation.h"
#include "support/kt_load_xml.h"
#include "track/surface_material_properties.h"
#include "world/attachments/kt_attachment_component.h"
#include "world/kt_component_init_context.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace {
KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }
// spawnMovers publishes the rail's path under this id and TearDown withdraws it by the same id.
constexpr uint64_t kRailPathId = 0x4B5490;  // the rail template's "Spline"
} // namespace

// Opened as binary so that the terrain and package bytes arrive unchanged. A file that can't be
// opened gives an empty string and no error, which is why SetUp tests the circuit for emptiness.
std::string KartTestWorld::trackFile(const char* name) {
  std::ifstream file(std::string(KOVA_SOURCE_DIR) + "/data/tracks/kart_test/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

namespace {
// The templates of the race's objects on the track, left out when no race registers their factories.
constexpr const char* kRaceObjectTemplates[] = {"KartSpawn", "PowerupPickup", "FloatingPickup", "FuelPickup", "PointsGate"};

// The templates document without the template of that name, its count one less.
std::string withoutTemplate(std::string text, const char* name) {
  // The closing quote is part of the search, so "KartRacerHelmet" doesn't match
  // "KartRacerHelmetAtt". If the template or its end isn't found, the text comes back unchanged,
  // count included.
  const size_t first = text.find("  <template name=\"" + std::string(name) + "\">");
  const size_t last = first == std::string::npos ? first : text.find("</template>\n", first);
  if (last == std::string::npos) return text;
  text.erase(first, last + std::strlen("</template>\n") - first);
  const size_t count = text.find("<templates count=\"");
  if (count != std::string::npos) {
    const size_t digits = count + std::strlen("<templates count=\"");
    // Replaces the digits up to the closing quote, so count="12" becomes count="11" and the header
    // still agrees with the templates that follow.
    text.replace(digits, text.find('"', digits) - digits, std::to_string(std::stoi(text.substr(digits)) - 1));
  }
  return text;
}

// The kart tests run without the animation module and the presentation: the racing kart keeps
// its root, kart and attachment-point components and their values, the drivers' template goes (the hubs then sit at the box's corners,
// where the rig puts them too), and so does the scenery's, and the power-up pick-up's star.
std::string withoutRig(std::string text) {
  // The range ends just before the closing tag, so the tag survives when the rebuilt block is put
  // back.
  const size_t from = text.find("<template name=\"KartRacer\">");
  const size_t to = from == std::string::npos ? from : text.find("</template>", from);
  if (to == std::string::npos) return text;
  std::string kart = text.substr(from, to - from), kept;
  // line by line: a values block of another component is skipped to its end
  bool skipping = false;
  for (size_t at = 0; at < kart.size();) {
    // A last line without a newline makes find return npos; the minimum then picks the final
    // character, end becomes kart.size() and the loop stops.
    const size_t end = std::min(kart.find('\n', at), kart.size() - 1) + 1;
    std::string line = kart.substr(at, end - at);
    at = end;
    // A values block stays only if its opening line names root or points. The opening line itself
    // is dropped with the rest of a skipped block.
    if (line.find("<values name=") != std::string::npos && line.find("\"root\"") == std::string::npos &&
        line.find("\"points\"") == std::string::npos)
      skipping = true;
    if (skipping) {
      // Tested on the opening line too, so a block that opens and closes on one line ends the
      // skipping at once. The closing line is dropped as well.
      skipping = line.find("</values>") == std::string::npos;
      continue;
    }
    // The three are root, kart and points, written below as one line with kart and points nested
    // in root. This number has to change together with that line.
    if (line.find("<components size=") != std::string::npos) line = "    <components size=\"3\">\n";
    if (line.find("type=\"WorldObject\"") != std::string::npos)
      line = "      <component name=\"root\" type=\"WorldObject\"><component name=\"kart\" type=\"Kart\"/>"
             "<component name=\"points\" type=\"Attachment\"/></component>\n";
    kept += line;
  }
  text.replace(from, to - from, kept);
  // and the drivers', helmets', helmet attachments', the drawn scenery's and the attachment rack's
  // templates (no model or attachment-helper components here) go whole
  for (const char* gone : {"KartRacerDriver", "KartRacerHelmet", "KartRacerHelmetAtt", "TrackScenery", "MarkerRack"})
    text = withoutTemplate(std::move(text), gone);
  // the power-up pick-up's two-part model (its star) goes: no model components here
  const size_t pickup = text.find("<template name=\"PowerupPickup\">");
  const size_t pickupEnd = pickup == std::string::npos ? pickup : text.find("</template>", pickup);
  if (pickupEnd != std::string::npos) {
    // Edited as a copy and written back whole, so the erasures don't disturb the offsets into the
    // full text.
    std::string block = text.substr(pickup, pickupEnd - pickup);
    const std::string part = "<component name=\"models\" type=\"MultiModel\"/>";
    const size_t at = block.find(part);
    const size_t values = block.find("      <values name=\"models\">");
    const size_t valuesEnd = values == std::string::npos ? values : block.find("</values>\n", values);
    // Both the component and its values block must be found, or neither is removed and the count
    // stays as it is.
    if (at != std::string::npos && valuesEnd != std::string::npos) {
      // The values block goes first because it comes after the component element; erasing it
      // leaves the offset of the element correct.
      block.erase(values, valuesEnd + std::strlen("</values>\n") - values);
      block.erase(at, part.size());
      const size_t size = block.find("<components size=\"4\">");
      if (size != std::string::npos) block.replace(size, std::strlen("<components size=\"4\">"), "<components size=\"3\">");
      text.replace(pickup, pickupEnd - pickup, block);
    }
  }
  return text;
}
} // namespace

KartTestWorld::KartTestWorld() {
  desc.heap = heap();
  desc.objectHeap = heap();
}

KartTestWorld::~KartTestWorld() {
  SurfaceMaterialProperties::registerWithPhysics(nullptr);  // the library goes with the fixture
  KartParameterTable::unload();
}

// Values a test queued with setValue before this call are published here. The order matters: the
// world must exist before the material library and the kart system that use it, the material slot
// before the materials are read, and the component factories before the templates that name them.
void KartTestWorld::SetUp() {
  // The parameter table and the physics frame state are reached through static calls and don't
  // belong to this fixture, so what an earlier test left in them is cleared first.
  KartParameterTable::unload();
  KartPhysics::resetFrame();
  publishValues();
  bus = std::make_unique<MessageSystem>(heap());
  world = std::make_unique<KtPhysicsWorld>(desc);
  ASSERT_EQ(world->init(desc), 0);
  ASSERT_EQ(KartSystem::installCollisionTable(*world), 0);  // the game's filter, as the kart system sets it
  library = std::make_unique<KtPhysicsMaterialLibrary>(heap(), world.get(), 4);
  system = std::make_unique<KartSystem>();
  // The kart system allocates from the counting pool, not the default heap, which lets TearDown
  // check that it returned everything.
  ASSERT_EQ(system->create(&pool, &pool, library.get()), 0);
  system->attachAI(&ai);
  system->raceManager = &race;
  ASSERT_GE(SurfaceMaterialProperties::getSlot(), 0);
  const auto materials = ktLoadXml(trackFile("materials.xml"));
  ASSERT_EQ(library->load(materials->getRootElement()), 0);

  if (programTrack) {
    loadProgramTrack();
  } else {
    // Held in a member because the geometry description takes a pointer into these bytes.
    circuit = trackFile("circuit.terrain");
    ASSERT_FALSE(circuit.empty()) << "build the target kt_kart_track first";
    KtPhysicsGeometryDesc g;
    g.typeParams.p[0] = circuit.data();
    g.typeParams.u[2] = static_cast<uint32_t>(circuit.size());
    g.shellRadius = 0.0f;
    g.rayQueryable = 1;
    terrain = world->createTerrainGeometry(g);
    ASSERT_NE(terrain, nullptr);
    // A fixed object puts the circuit into the broadphase, where bodies and rays meet it.
    KtPhysicsFixedObjectDesc fixed;
    fixed.geometries[0] = terrain;
    fixed.geometryCount = 1;
    track = world->createFixedObject(fixed);
    ASSERT_NE(track, nullptr);
    // Rays meet terrains through the static track grid: one piece over every cell.
    uint8_t levels[KtTrackCollisionGrid::kTopCells][KtTrackCollisionGrid::kTopCells] = {};
    ASSERT_EQ(trackGrid.build(levels, heap()), 0);
    const KtCollisionGeometry* record = static_cast<KtPhysicsGeometry*>(terrain)->getRecord();
    // Cell codes run from 0 on each axis, so the last one is the number of top cells times the
    // codes in each, less one. Inserting from 0 to last on both axes puts the single terrain over
    // the entire grid.
    const uint32_t last = KtTrackCollisionGrid::kTopCells * KtTrackCollisionGrid::kTopCellCodes - 1;
    ASSERT_EQ(trackGrid.insert(terrain, record->boundsMin, record->boundsMax, 0, 0, last, last), 0);
  }
  world->setTrackGrid(&trackGrid);

  (void)defs.registerComponentFactory(&worldFactory, heap());
  ASSERT_EQ(KtAttachmentComponent::registerFactory(defs, heap(), &attachmentHierarchy.points()), 0);
  // the spline jump's trigger zone and ramp
  staticFactory = std::make_unique<KtStaticPhysicsComponentFactory>(world.get());
  ASSERT_EQ(defs.registerComponentFactory(staticFactory.get(), heap()), 0);
  ASSERT_EQ(defs.registerComponentFactory(&crowdFactory, heap()), 0);
  system->setDefinitions(&defs);
  ASSERT_EQ(system->postInitialise(), 0);
  raceObjects = registerRaceObjects();
  // A fatal assertion inside a called function leaves only that function; this check makes SetUp
  // stop as well.
  ASSERT_FALSE(HasFatalFailure());
  for (const char* file : {"templates.xml", "instances.xml"}) {
    // The first letter tells the two files apart: the templates are trimmed and go to defs, the
    // instances are read untrimmed into grid.
    std::string text = file[0] == 't' ? withoutRig(trackFile(file)) : trackFile(file);
    // without the race's factories its objects' templates could not be read
    if (file[0] == 't' && !raceObjects)
      for (const char* race : kRaceObjectTemplates) text = withoutTemplate(std::move(text), race);
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, heap(), 4096);
    ASSERT_EQ(reader.begin(), 0);
    ASSERT_EQ(file[0] == 't' ? defs.readTemplatesXml(reader, added) : grid.readXml(reader), 0) << file;
    (void)reader.end();
  }
  // The grid has twelve places; the tests race the first kGridKarts of them.
  ASSERT_EQ(grid.getCount(), 12u);
  // One index ties everything together: entrant i has slot i, is spawned from grid place i and its
  // kart lands in karts[i]. The ids start at 100 so that an id can't be mistaken for a slot:
  // entrant 2 has slot 2 and id 102.
  for (int i = 0; i < kGridKarts; ++i) {
    players[i].controlScheme = 1;
    entrants[i].slotIndex = i;
    entrants[i].id = 100 + static_cast<uint32_t>(i);
    entrants[i].player = i == 0 ? &players[0] : nullptr;  // one human, three computer drivers
    std::snprintf(entrants[i].kartName, sizeof(entrants[i].kartName), "Classic Kart");
  }
}

// The pieces of circuit.pak as the physics module's track collision: one fixed object, each
// piece in the grid over its cell.
void KartTestWorld::loadProgramTrack() {
  // Each piece's description points into this string through the package entries, so it stays a
  // member for as long as the track is in use.
  circuit = trackFile("circuit.pak");
  KtTrackPackage package;
  ASSERT_EQ(package.open(reinterpret_cast<const uint8_t*>(circuit.data()), static_cast<uint32_t>(circuit.size())), 0);
  // The object is created with no geometry and receives its pieces one at a time in the loop.
  KtPhysicsFixedObjectDesc fixed;
  fixed.hasTransform = 1;
  track = world->createFixedObject(fixed);
  ASSERT_NE(track, nullptr);
  uint8_t levels[KtTrackCollisionGrid::kTopCells][KtTrackCollisionGrid::kTopCells] = {};
  ASSERT_EQ(trackGrid.build(levels, heap()), 0);
  for (uint32_t i = 0; i < package.getCount(); ++i) {
    const KtTrackPackageEntry entry = package.getEntry(i);
    KtTrackCell cell;
    ASSERT_EQ(KtTrackPackage::decodeName(entry.name, entry.nameLength, cell), 0);
    // Read here for the bounds that the grid needs; the geometry itself is built from the raw
    // entry.
    KtTrackPieceMesh mesh;
    ASSERT_EQ(mesh.read(entry.data, entry.size), 0);
    KtPhysicsGeometryDesc g;
    g.typeParams.p[0] = entry.data;
    g.typeParams.u[2] = entry.size;
    g.shellRadius = 0.02f;
    g.rayQueryable = 1;
    KtPhysicsTerrainGeometry* piece = world->createTerrainGeometry(g);
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(track->addGeometry(piece), 0);
    // Keeps the first piece alone, so on this track groundMaterial probes that piece and no other.
    if (terrain == nullptr) terrain = piece;
    // The grid takes an inclusive range, hence the minus one: a cell at x 4 with side 2 covers 4
    // to 5.
    const uint32_t side = cell.side();
    ASSERT_EQ(trackGrid.insert(piece, mesh.boundsMin, mesh.boundsMax, cell.x, cell.z, cell.x + side - 1, cell.z + side - 1), 0);
  }
}

// Every object made goes into objects, for TearDown to destroy, and into roots, for the caller.
// The first one that can't be created ends the spawning, and those made before it remain recorded.
void KartTestWorld::spawnFile(const char* name, KtGameObjectInstances& into, std::vector<KtGameComponentHierarchy*>& roots) {
  const std::string text = trackFile(name);
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, heap(), 4096);
  EXPECT_EQ(reader.begin(), 0);
  EXPECT_EQ(into.readXml(reader), 0) << name;
  (void)reader.end();
  for (uint32_t i = 0; i < into.getCount(); ++i) {
    KtGameComponentHierarchy* root = nullptr;
    EXPECT_EQ(defs.createInstance(*into.getDefinition(i), root), 0) << name << " " << i;
    if (root == nullptr) return;
    EXPECT_EQ(root->activate(), 0);
    objects.push_back(root);
    roots.push_back(root);
  }
}

// Returns the first trigger among the spawned objects, or null when none of them has one. The
// fixture keeps ownership.
KartSplinejumpTriggerComponent* KartTestWorld::spawnSplineJump() {
  std::vector<KtGameComponentHierarchy*> roots;
  spawnFile("splinejump.xml", jumpObjects, roots);
  for (KtGameComponentHierarchy* root : roots)
    if (auto* found = static_cast<KartSplinejumpTriggerComponent*>(
            KtGameObjectInstance::findComponent(root, &KartSplinejumpTriggerComponent::s_typeInfo)))
      return found;
  return nullptr;
}

// Factories, assets and templates have to be in place before movers.xml is spawned, since creating
// the objects draws on them. The mover system must outlive TearDown, which unregisters its
// factories through the pointer kept here.
std::vector<KtGameComponentHierarchy*> KartTestWorld::spawnMovers(MoverManagerSystem& movers) {
  std::vector<KtGameComponentHierarchy*> roots;
  EXPECT_EQ(movers.factories().registerAll(defs, heap(), &movers), 0);
  EXPECT_EQ(defs.registerComponentFactory(&eventFactory, heap()), 0);
  moverFactories = &movers.factories();
  // The asset is given a buffer that points into this member string, so the string must last as
  // long as the asset.
  railPathText = trackFile("rail_path.xml");
  railPath = std::make_unique<KtXmlAsset>(KtDSTDataBuffer{railPathText.data(), static_cast<uint32_t>(railPathText.size())},
                                          heap(), 4096u);
  const KtAssetGuid railId = KtAssetGuid::fromU64(kRailPathId);
  EXPECT_EQ(moverAssets.addAsset(&railId, ktFourCC("KXML"), railPath.get(), nullptr), 0);
  defs.setAssetManager(&moverAssets);
  clipSlab = std::make_unique<KartTestClipSlab>();
  EXPECT_TRUE(clipSlab->load(moverAssets, defs, trackFile("slide_keys.dat"), trackFile("slide_keys.info"), trackFile("slide_clip.info")));
  movers.animModule = &clipSlab->module;
  const std::string text = kartTestWithoutSlabModel(trackFile("mover_templates.xml"));
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, heap(), 4096);
  EXPECT_EQ(reader.begin(), 0);
  EXPECT_EQ(defs.readTemplatesXml(reader, added), 0);
  (void)reader.end();
  spawnFile("movers.xml", moverObjects, roots);
  // Binding needs the finished components, so it follows the spawn. One clip mover is expected in
  // the track's file.
  EXPECT_EQ(clipSlab->bind(roots), 1) << "the clip slab";
  return roots;
}

void KartTestWorld::animateMovers(float dt) {
  // Does nothing until spawnMovers has made the slab.
  if (clipSlab != nullptr) clipSlab->animate(dt);
}

// Takes things down from users to what they use: objects, then their factories and assets, then
// the kart system, the track spaces and the collision world. Null checks let it run after a SetUp
// that stopped early or a test that never spawned movers.
void KartTestWorld::TearDown() {
  // Entries are null where remove has already destroyed the object.
  for (KtGameComponentHierarchy* object : objects)
    if (object != nullptr) {
      (void)object->deactivate();
      EXPECT_EQ(defs.destroyInstance(object), 0);
    }
  objects.clear();
  if (raceObjects) unregisterRaceObjects();
  raceObjects = false;
  if (moverFactories != nullptr) moverFactories->unregisterAll(defs);
  moverFactories = nullptr;
  if (railPath != nullptr) {
    // The movers are gone by now, so a count above zero means one of them kept its reference to
    // the path.
    EXPECT_EQ(railPath->getRefCount(), 0) << "the rail let go of its path";
    const KtAssetGuid railId = KtAssetGuid::fromU64(kRailPathId);
    KtDSTAssetManager::Entry entry;
    (void)moverAssets.removeAsset(&railId, entry);
    defs.setAssetManager(nullptr);
    railPath.reset();
  }
  // Comes after the movers were destroyed, as their players point at the slab's pose.
  if (clipSlab != nullptr) clipSlab->unload(moverAssets);
  clipSlab.reset();
  // The override lists are kept until the karts created from them are gone.
  for (KtValueList* set : spawnSets) ktPoolDelete(heap(), set);
  spawnSets.clear();
  if (system != nullptr) {
    EXPECT_EQ(system->shutdown(), 0);
  }
  system.reset();
  if (trackSpaces != nullptr) {
    EXPECT_EQ(trackSpaces->shutdown(), 0);
  }
  trackSpaces.reset();
  // The world holds a plain pointer to the grid, so it is detached before the grid is emptied.
  world->setTrackGrid(nullptr);
  trackGrid.clear();
  // The second branch covers a SetUp that made the terrain but not the fixed object that would own
  // it.
  if (track != nullptr) world->destroyObject(track);  // the terrain goes with it
  else if (terrain != nullptr) world->destroyObject(static_cast<KtPhysicsGeometry*>(terrain));
  track = nullptr;
  terrain = nullptr;
  (void)defs.unregisterComponentFactory(&worldFactory);
  KtAttachmentComponent::unregisterFactory(defs);
  if (staticFactory != nullptr) (void)defs.unregisterComponentFactory(staticFactory.get());
  (void)defs.unregisterComponentFactory(&crowdFactory);
  (void)defs.unregisterComponentFactory(&eventFactory);
  EXPECT_EQ(pool.liveBlocks() + liveOffset, 0u) << "the karts and the kart system give back every block";
}

// i may be any place on the grid, but only the first kGridKarts are remembered in karts. Without
// an entrant the kart is created with no overrides.
Kart* KartTestWorld::spawn(int i, Entrant* entrant) {
  KtComponentInitContext* def = grid.getDefinition(static_cast<uint32_t>(i));
  KtValueList* set = nullptr;
  if (entrant != nullptr) {
    set = ktPoolNew<KtValueList>(heap(), heap());
    // Recorded before it is filled, so TearDown frees the list even if the reading fails.
    spawnSets.push_back(set);
    char xml[160];
    // The entrant's address travels as hexadecimal text in the racerPointer value, so the entrant
    // must stay where it is while the kart lives. With 16 digits the text is about 105 characters
    // and fits the buffer.
    std::snprintf(xml, sizeof(xml), R"(<o><values name="kart"><value name="racerPointer" type="uint64" value="0x%llx"/></values></o>)",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(entrant)));
    KtMemoryReadStream stream(xml, static_cast<uint32_t>(std::strlen(xml)));
    KtXmlReader reader(&stream, heap(), 4096);
    EXPECT_EQ(reader.begin(), 0);
    KtXmlReaderNode node;
    EXPECT_EQ(reader.findNodeOfType(node, KtXmlReaderNode::kElement), 0);
    EXPECT_EQ(KtValueContainer::readXml(*set, reader), 0);
    (void)reader.end();
  }
  // The overrides hang on the grid's shared definition for this one creation. They are taken off
  // before the result is checked, so a later spawn at the same place doesn't inherit this entrant.
  def->spawnOverrides = set;
  KtGameComponentHierarchy* root = nullptr;
  const KtErrorCode code = defs.createInstance(*def, root);
  def->spawnOverrides = nullptr;
  EXPECT_EQ(code, 0);
  if (root == nullptr) return nullptr;
  EXPECT_EQ(root->activate(), 0);
  objects.push_back(root);
  auto* kart = static_cast<Kart*>(KtGameObjectInstance::findComponent(root, &Kart::s_typeInfo));
  if (i < kGridKarts) karts[i] = kart;
  return kart;
}

void KartTestWorld::spawnGrid() {
  for (int i = 0; i < kGridKarts; ++i) ASSERT_NE(spawn(i, &entrants[i]), nullptr);
}

void KartTestWorld::remove(Kart* kart) {
  // Read before the loop, because destroying the object destroys the kart and kart->parent with
  // it.
  const KtGameComponentHierarchy* owner = kart->parent;  // the kart goes with its object
  for (KtGameComponentHierarchy*& object : objects)
    if (object != nullptr && object == owner) {
      (void)object->deactivate();
      EXPECT_EQ(defs.destroyInstance(object), 0);
      // Set to null and not erased, which keeps the loop valid; TearDown skips the gap.
      object = nullptr;
    }
  // Compares the address without reading through it, as the kart no longer exists here.
  for (Kart*& slot : karts)
    if (slot == kart) slot = nullptr;
}

// Call after SetUp, since the system and the world must exist. Publishing replaces the database,
// so the parameter table is unloaded and read again from the new one before the system gets the
// physics world.
void KartTestWorld::useDrivingTuning() {
  forEachKartTestTuning([this](const char* name, uint8_t code, const char* text) { setTyped(name, code, text); });
  publishValues();
  KartParameterTable::unload();
  KartClassParameters first;
  KartParameterTable::load(first, nullptr, values.get());
  system->setPhysicsWorld(world.get());
}

// Only queues the values. They take effect at the next publishValues, so call this before
// useDrivingTuning or before SetUp.
void KartTestWorld::useCollisionTuning() {
  const struct {
    const char* key;
    const char* value;
    bool curve;
  } kValues[] = {
      {"collision.KCol_kartToKartRelativeSpeedCollisionModifier", "0,1", true},
      {"collision.KCol_kartToKartCurrentSpeedCollisionModifier", "0,1", true},
      {"collision.KCol_kartToKartMaximumSpeedForRelativeGraph", "10.0", false},
      {"collision.KCol_kartToKartMaxSpeedForCurrentSpeedCollisionModifier", "20.0", false},
      {"collision.KCol_kartToKartAttackerSlowDownGraph", "0,1", true},
      {"collision.KCol_kartToKartAttackerSlowDown", "1.0", false},
      {"collision.KCol_kartToKartDefenderSlowDown", "2.0", false},
      {"collision.KCol_kartToKartDefenderSlowDownMinSpeed", "3.0", false},
      {"collision.KCol_kartToKartAttackerSlowDownMinSpeed", "3.0", false},
      {"collision.KCol_kartToWorldXZImpactMultiplier", "1.0", false},
      {"collision.KCol_kartToWorldXZImpactToSpeed", "0,1", true},
      {"collision.KCol_KartToWorldBouncyImpactMultiplier", "1.0", false},
      {"collision.KCol_kartToWorldBouncyImpactToSpeed", "0,1", true},
      {"collision.KCol_minimumImpulseForRumble", "0.5", false},
      {"collision.KCol_impulseVfxCooldownTime", "0.5", false},
      {"collision.KG_animCollisionReactionMediumHitThreshold", "2.0", false},
      {"collision.KG_animCollisionReactionHardHitThreshold", "5.0", false},
      {"collision.KG_toKartMinImpactImpulse", "1.0", false},
      {"collision.KG_toKartCollisionCooldownTimer", "1.0", false},
      {"collision.KG_toWorldImpactTimer", "1.0", false},
      {"collision.KG_toWorldImpactMinimumImpulse", "1.0", false},
      {"spline.KG_splineJumpMaxLateralDistance", "2.0", false},
      {"spline.KG_splineLateralSpeed", "4.0", false},
      {"spline.KG_splineLateralSpeedDistanceFadeOff", "0,1,1,0", true},
      {"global.KG_wrongWayGhostTime", "1.0", false},
  };
  for (const auto& v : kValues) {
    const std::string key = std::string("_kart.Common_0.") + v.key;
    // Curves need their type stated: "0,1" starts with a digit and has no point, so setValue would
    // store it as an integer.
    if (v.curve) setTyped(key.c_str(), GameValueCode::kXYCurve, v.value);
    else setValue(key.c_str(), v.value);
  }
  setMask("kart_collision.karttokart._karttokart_instancebitmask0_", 0x1);
  setTyped("kart_collision.karttokart.karttokart_0._metadata_", GameValueCode::kString, "response");
  const char* response[][2] = {{"responseSpeed", "10.0"}, {"responseSpeedMax", "8.0"}, {"attackerResponseWeighting", "0.25"},
                               {"responseYaw", "30.0"},   {"responseYawMax", "45.0"},  {"attackerResponseYawWeighting", "0.5"}};
  for (const auto& r : response) setValue((std::string("kart_collision.karttokart.karttokart_0.") + r[0]).c_str(), r[1]);
}

// The karts' frame runs before the physics step, so what it sets is used in the same step. Without
// finishStep the contacts of the step would not be dispatched.
void KartTestWorld::drive(float dt) {
  frame(dt);
  // The physics module's seven stages: begin, five phases, finish with the contact dispatch.
  world->step(dt);
  for (int phase = 0; phase < 5; ++phase) world->advanceStep();
  world->finishStep();
}

void KartTestWorld::pedals(Kart* kart, float throttle, float brake, float steer) {
  kart->getHandling().driveState.armed = true;
  kart->getHandling().throttleInput = throttle;
  kart->getHandling().brakeInput = brake;
  kart->getHandling().steerInput = steer;
  // The handling keeps the sum as its own member, so it has to be updated with the pedals:
  // throttle 1 and brake 0.5 give 1.5.
  kart->getHandling().pedalSum = throttle + brake;
}

void KartTestWorld::setValue(const char* name, const char* text) {
  // The first character decides: "10.0" is a float, "8" and "-3" are integers, "response" is a
  // string. So are an empty text and ".5", which starts with neither a digit nor a minus. A mask
  // such as "0x1" would count as an integer, so it goes through setMask.
  const bool number = (text[0] >= '0' && text[0] <= '9') || text[0] == '-';
  setTyped(name, !number ? GameValueCode::kString : std::strchr(text, '.') ? GameValueCode::kFloat : GameValueCode::kInt, text);
}

void KartTestWorld::setTyped(const char* name, uint8_t code, const char* text) {
  // Queued under the name's hash; setting the same name again replaces the earlier value. The
  // database doesn't see it before publishValues.
  pendingValues[GameValueDatabase::hashName(name)] = {code, text};
}

void KartTestWorld::setMask(const char* name, uint32_t mask) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%x", mask);
  setTyped(name, GameValueCode::kUnsigned, text);
}

// Rebuilds the database from every value queued so far, so successive tunings add up. The old
// database is destroyed, and any pointer to it with it; the first value refused ends the loop with
// a fatal failure.
void KartTestWorld::publishValues() {
  values.reset();
  values = std::make_unique<GameValueDatabase>(heap(), nullptr);
  for (const auto& [hash, value] : pendingValues)
    ASSERT_EQ(values->setValue(hash, value.code, value.text.c_str(), GameValueDatabase::kMain), 0);
}

void KartTestWorld::failFrom(int64_t n) {
  // TearDown adds this to the pool's own count, which works when the pool counts from zero after
  // failAt: with 5 blocks live now and freed later, 5 and -5 cancel out in unsigned arithmetic.
  liveOffset += pool.liveBlocks();
  pool.failAt(n);
}

const KtPhysicsMaterial* KartTestWorld::material(const char* tag) const {
  const KtPhysicsMaterialTable& table = world->getSimulation()->getMaterialTable();
  // Searches the table in order and returns the first material whose name equals the tag, or null
  // when there is none.
  for (uint32_t i = 0; i < table.getCount(); ++i)
    if (table.get(i)->name == KtPhysics::makeTag(tag)) return table.get(i);
  return nullptr;
}

const KtPhysicsMaterial* KartTestWorld::groundMaterial(float x, float z) const {
  // Remains null if the probe at (x, z), started from a height of 20, reports no material. The
  // probe's own result is ignored, so callers should test the pointer.
  const KtPhysicsMaterial* out = nullptr;
  const auto* record = static_cast<const KtCollisionTerrain*>(terrain->getRecord());
  (void)record->probeHeight(KtVector4{x, 20.0f, z, 1.0f}, nullptr, &out);
  return out;
}

TrackSpace* KartTestWorld::buildRing(uint32_t n, float length) {
  using namespace track_test;
  trackSpaces = std::make_unique<TrackSpaceSystem>();
  EXPECT_EQ(trackSpaces->create(&pool, &pool), 0);
  TrackSpace& space = *trackSpaces->getTrackSpace(0);
  const float pi = 3.14159265f;
  // The spaces form a regular polygon whose side is 2r sin(pi/n), so this radius makes the n sides
  // add up to length. With n 4 and length 400, r is about 70.7 and each side is 100. Pass at least
  // 3 for a ring.
  const float r = length / (2.0f * static_cast<float>(n) * std::sin(pi / static_cast<float>(n)));
  const Extents e;
  TrackSpaceVolumeList* route = space.addRoute(TrackSpaceVolumeList::kMain, 0);
  for (uint32_t i = 0; i < n; ++i) {
    // Spreads the volumes evenly by angle, at 0, 90, 180 and 270 degrees for n 4, each facing
    // along the circle's tangent.
    const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(n);
    space.addVolume(route, static_cast<uint16_t>(i), track_test::frame(onCircle(r, a), tangent(a)), e.width, e.trackWidth, e.height);
  }
  EXPECT_EQ(space.finalise(), 0);
  // Nothing is loaded from a file here, so the flag is set by hand once the volumes are final.
  space.loaded = 1;
  return &space;
}

// The ring is built before the karts are spawned. Each kart then has its progress marked frozen
// and its race position reset, so they all start from the same state.
void KartTestWorld::spawnFrozenGridOnRing(uint32_t n, float length) {
  ASSERT_NE(buildRing(n, length), nullptr);
  spawnGrid();
  for (Kart* kart : karts) {
    // Needed although spawnGrid asserts the same thing, because its failure returns only from
    // spawnGrid.
    ASSERT_NE(kart, nullptr);
    kart->getProgress().frozen = 1;
    kart->getRacePosition().reset();
  }
}

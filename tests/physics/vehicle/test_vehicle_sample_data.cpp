// The sample data's car files read cleanly: the default kart's handling file and damage
// description, the standard handling damage model, and the surface block of a material read
// through the physics material library.
#include "physics/vehicle/kt_car_damage_description.h"
#include "physics/vehicle/kt_handling_damage_model.h"
#include "physics/vehicle/kt_handling_parameter_set.h"
#include "physics/vehicle/kt_surface_mechanics.h"
#include "support/kt_load_xml.h"

#include "base/xml/kt_i_xml_tree_node.h"
#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics_material_library.h"
#include "physics/kt_physics_world.h"
#include "physics/solver/kt_physics_simulation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
// Files from the source tree's data directory are loaded whole by readData and handed to the
// parser that belongs to each: handling set, damage description or damage model. The expected
// numbers repeat the content of those files, so editing the data means editing these tests. The
// last test uses inline XML instead and follows a surface block through extension registration,
// library loading and the world's material table.
std::string readData(const char* path) {
  // Binary mode keeps the bytes as stored; newline translation on Windows would shift the offsets
  // in the handling file.
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/" + path, std::ios::binary);
  // A file that cannot be opened is reported here, yet the test carries on with an empty string
  // and then fails in its parser as well.
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(VehicleSampleData, TheDefaultKartsHandlingFileReads) {
  const std::string bytes = readData("cars/default_handling.ctf");
  KtHandlingParameterReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto set = std::make_unique<KtHandlingParameterSet>();
  ASSERT_EQ(set->read(reader), KtErr::kOk);
  // The reader must consume the whole file, so stray bytes at its end count as a failure.
  EXPECT_EQ(reader.getPosition(), bytes.size());
  EXPECT_STREQ(set->car_name, "Kova Kart");
  EXPECT_EQ(set->drive_type, 3);
  // The torque is derived, a share of 0.55 of a total of 900, which makes 495.
  EXPECT_FLOAT_EQ(set->brake_torque_front, 0.55f * 900.0f);
  EXPECT_GT(set->curve_table_peak_ratio, 0.0f);
  EXPECT_GT(set->front_tyre_spring_constant, 0.0f);
}

TEST(VehicleSampleData, TheDefaultKartsDamageDescriptionMeasuresItsHull) {
  auto doc = ktLoadXml(readData("cars/default_damage.xml"));
  auto d = std::make_unique<KtCarDamageDescription>();
  d->read(doc->getRootElement());
  EXPECT_EQ(d->strengthBoxCount, 2u);
  EXPECT_EQ(d->collisionMesh.triangleCount, 12u);
  EXPECT_FLOAT_EQ(d->csRoofY, 0.6f);
  EXPECT_NEAR(d->csRoofFrontZ, 0.9f, 1e-5f);
  EXPECT_FLOAT_EQ(d->smashLightCluster, 0.2f);
}

TEST(VehicleSampleData, TheStandardModelParses) {
  const std::string bytes = readData("cars/standard.hdm");
  KtHandlingDamageModel model{};
  // The parser gets the length and the pool explicitly, and 0 means success. The assertion stops
  // the test before fields of a failed parse are compared.
  ASSERT_EQ(model.parseBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), &KtMemorySystem::getDefault()), 0);
  EXPECT_EQ(model.general.terminalDamageSpeed, 80.0f);
  EXPECT_FLOAT_EQ(model.radiator.maxEngineTemperatureIncrease, 0.8f);
  EXPECT_FLOAT_EQ(model.frontSpoiler.frontSpoilerTemperatureIncrease, 0.1f);
}

// Both materials get a block, including TARM, which has no MECHANICS element and so shows the
// defaults.
TEST(VehicleSampleData, TheSurfaceBlockRidesOnEveryMaterial) {
  KtIAllocPool& pool = KtMemorySystem::getDefault();
  KtPhysicsWorldDesc desc;
  desc.heap = &pool;
  desc.objectHeap = &pool;
  desc.maxFixedObjects = 1;
  desc.maxRigidBodies = 0;
  desc.maxLargeGeoms = 0;
  desc.maxSmallGeoms = 0;
  desc.maxConstraints = 0;
  KtPhysicsWorld world(desc);
  ASSERT_EQ(world.init(desc), 0);
  KtPhysicsMaterialLibrary library(&pool, &world, 2);
  // Registration comes before load, because load is what calls the reader and fills a block of
  // this size for each material.
  const int32_t slot = library.registerExtension(KtSurfaceMechanics::kBlockSize, KtSurfaceMechanics::read, 0);
  ASSERT_EQ(slot, 0);
  auto doc = ktLoadXml("<MATERIALS><MATERIAL name=\"TARM\"/><MATERIAL name=\"GRAV\"><MECHANICS name=\"gravel\" "
                       "grip=\"0.6\" ffb_surface=\"gravel\" ls_amp=\"0.2\"/></MATERIAL></MATERIALS>");
  ASSERT_EQ(library.load(doc->getRootElement()), 0);
  const KtPhysicsMaterialTable& table = world.getSimulation()->getMaterialTable();
  // The offset is counted from the start of a material's table entry and is the same for each
  // entry, so adding it to the entry's address gives that material's block.
  const uint32_t offset = library.getExtension(slot)->offset;
  const auto* tarmac = reinterpret_cast<const KtSurfaceMechanics*>(reinterpret_cast<const uint8_t*>(table.get(0)) + offset);
  // Entries follow the order of the XML, so index 0 is TARM and index 1 is GRAV.
  const auto* gravel = reinterpret_cast<const KtSurfaceMechanics*>(reinterpret_cast<const uint8_t*>(table.get(1)) + offset);
  EXPECT_STREQ(tarmac->name, "?????");
  EXPECT_EQ(tarmac->getGrip(), 1.0f);
  EXPECT_EQ(tarmac->lsSsNo, 0.0f);  // the six ls values start from the zeroed block
  EXPECT_EQ(tarmac->lsCsFull, 0.0f);
  EXPECT_STREQ(gravel->name, "gravel");
  EXPECT_FLOAT_EQ(gravel->getGrip(), 0.6f);
  EXPECT_EQ(gravel->ffbSurface, 4u);
  EXPECT_FLOAT_EQ(gravel->lsAmp, 0.2f);
  // The XML sets ls_amp but no ls_wavelen; the zero from the cleared block becomes 0.01 because a
  // MECHANICS element is present.
  EXPECT_FLOAT_EQ(gravel->lsWavelen, 0.01f);
}
} // namespace

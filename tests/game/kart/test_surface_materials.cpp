// Surface blocks read from the materials document, and the test track's road and grass.
#include "kart_test_world.h"

#include "material_world.h"

#include "physics/collision/kt_physics_material_table.h"
#include "physics/kt_physics.h"

#include <string>

namespace {
// Small material documents are loaded through MaterialWorld, whose block(i) gives the surface
// block of the i-th MATERIAL, and the last test reads the blocks of the sample track instead.
// SurfaceMaterialProperties::get turns a material into its block, and the tests compare the flags,
// the name tag and the texts in it. The block depends on a slot registered before the materials
// are loaded, and without that slot every lookup here gives null.
TEST(SurfaceBlocks, AttributesOfPropertiesFillTheBlock) {
  MaterialWorld w(R"(<MATERIALS>
    <MATERIAL name='BNCE'/>
    <MATERIAL name='MUD1'><PROPERTIES driveable='no' roughGround='true' ice='TRUE' speedPad='true'/></MATERIAL>
    <MATERIAL name='ICE+'><PROPERTIES driveable='false' ice='true' superBoost='true' racingLine='true' superSticky='true'
      kickupEffect='snow_powder_spray_large' audioSurfaceMaterial='0x1F' audioCollisionMaterial='-3'/></MATERIAL>
    <MATERIAL name='BNCE_rubber'><PROPERTIES bouncy='false'/></MATERIAL>
    <MATERIAL name='AB'/>
  </MATERIALS>)");
  const SurfaceMaterialProperties* bnce = w.block(0);
  ASSERT_NE(bnce, nullptr);
  EXPECT_EQ(bnce->nameTag, KtPhysics::makeTag("BNCE"));
  EXPECT_EQ(bnce->bouncy, 1) << "bouncy by its name, without PROPERTIES";
  EXPECT_EQ(bnce->driveable, 1);
  EXPECT_EQ(bnce->hasKickup, 0);
  const SurfaceMaterialProperties* mud = w.block(1);
  EXPECT_EQ(mud->driveable, 1) << "only \"false\" clears it";
  EXPECT_EQ(mud->roughGround, 1);
  EXPECT_EQ(mud->ice, 0) << "\"TRUE\" is not a boolean here";
  EXPECT_EQ(mud->speedPad, 1);
  const SurfaceMaterialProperties* ice = w.block(2);
  EXPECT_EQ(ice->driveable, 0);
  // Each flag is 0 or 1, so a sum of 4 means that all four are set.
  EXPECT_EQ(ice->ice + ice->superBoost + ice->racingLine + ice->superSticky, 4);
  EXPECT_EQ(ice->hasKickup, 1);
  // Fifteen characters and the closing zero fill the 16 bytes.
  EXPECT_STREQ(ice->kickupEffect, "snow_powder_spr") << "cut to fit 16 bytes";
  EXPECT_EQ(ice->audioSurfaceMaterial, 0x1Fu);
  EXPECT_EQ(ice->audioCollisionMaterial, 0u) << "a negative word keeps the default";
  // The name wins over the attribute: this material says bouncy='false' and is bouncy all the
  // same.
  EXPECT_EQ(w.block(3)->bouncy, 1) << "the first four bytes of the name";
  // The first character sits in the lowest byte: 'A' is 0x41 and 'B' is 0x42 shifted up by 8,
  // which gives 0x4241.
  EXPECT_EQ(w.block(4)->nameTag, 0x4241u) << "a short name leaves zero bytes";
}

TEST(SurfaceBlocks, ARegistrationAfterLoadingGivesSlotMinusOneAndNullBlocks) {
  // The false argument makes this world register too late, unlike the one above.
  MaterialWorld w("<MATERIALS><MATERIAL name='ROAD'/></MATERIALS>", false);
  EXPECT_EQ(SurfaceMaterialProperties::getSlot(), -1);
  EXPECT_EQ(w.block(0), nullptr);
  EXPECT_EQ(SurfaceMaterialProperties::get(nullptr), nullptr);
}

// The sample track: its road is driveable and smooth, the grass beside it rough, and its
// strips carry their own materials where the writer puts them.
TEST_F(KartTestWorld, TheTestTrackRoadAndGrassCarryTheirSurfaces) {
  const SurfaceMaterialProperties* road = SurfaceMaterialProperties::get(groundMaterial(80.0f, 0.0f));
  const SurfaceMaterialProperties* grass = SurfaceMaterialProperties::get(groundMaterial(92.0f, 0.0f));
  ASSERT_NE(road, nullptr);
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(road->nameTag, KtPhysics::makeTag("ROAD"));
  EXPECT_EQ(road->driveable, 1);
  EXPECT_EQ(road->roughGround, 0);
  EXPECT_STREQ(road->kickupEffect, "road_dust");
  EXPECT_EQ(grass->nameTag, KtPhysics::makeTag("GRSS"));
  EXPECT_EQ(grass->roughGround, 1);
  EXPECT_EQ(SurfaceMaterialProperties::get(material("KART"))->driveable, 1);
  struct Place {
    float x, z;
    const char* tag;
  };
  // The first place shares its x with the road point above and lies 25 further along z, yet must
  // answer with the tag of its strip and not with ROAD.
  const Place places[] = {{80.0f, 25.0f, "SPAD"}, {0.0f, 198.25f, "RMBL"}, {-68.0f, 0.0f, "RGRS"}, {-80.0f, -70.0f, "STKY"}};
  for (const Place& p : places) {
    const SurfaceMaterialProperties* surface = SurfaceMaterialProperties::get(groundMaterial(p.x, p.z));
    // A missing surface ends the whole test here, before the tag is read through a null pointer.
    ASSERT_NE(surface, nullptr) << p.tag;
    EXPECT_EQ(surface->nameTag, KtPhysics::makeTag(p.tag));
  }
  EXPECT_EQ(SurfaceMaterialProperties::get(material("WALL"))->driveable, 0);
  EXPECT_EQ(SurfaceMaterialProperties::get(material("BNCE"))->bouncy, 1);
  EXPECT_EQ(SurfaceMaterialProperties::get(material("STKY"))->superSticky, 1);
}
} // namespace

// The damage description document: section defaults, boxes, planes, the collision mesh with
// its limits, and the hull measured from a mesh.
#include "physics/vehicle/kt_car_damage_description.h"
#include "support/kt_capture_log.h"
#include "support/kt_load_xml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// Builds small damage documents as text, reads each into a new KtCarDamageDescription and checks
// the fields that result. This helper adds the root element, so a test writes only the sections it
// is about. What a section leaves out should take its default, and what exceeds a limit should be
// cut or dropped. The box mesh helper feeds the tests that measure the hull from the collision
// mesh or query the mesh directly.
std::unique_ptr<KtCarDamageDescription> describe(const std::string& inner) {
  auto doc = ktLoadXml("<DAMAGE>" + inner + "</DAMAGE>");
  auto d = std::make_unique<KtCarDamageDescription>();
  d->read(doc->getRootElement());
  return d;
}

// A mesh of the box lo..hi: eight points and twelve triangles.
std::string boxMesh(float x0, float y0, float z0, float x1, float y1, float z1) {
  std::string s = "<GEOMETRY id=\"collision_main\">";
  // The bits of the index choose the corner: bit 0 takes x, bit 1 y and bit 2 z. Point 5 is binary
  // 101, so it lies at x1, y0, z1.
  for (int c = 0; c < 8; ++c)
    s += "<POINT pos=\"" + std::to_string(c & 1 ? x1 : x0) + " " + std::to_string(c & 2 ? y1 : y0) + " " +
         std::to_string(c & 4 ? z1 : z0) + " 0\"/>";
  // Two triangles for each face, in the order z0, z1, y0, y1, x0, x1. The indices depend on the
  // bit order of the points above, so changing one means changing the other.
  const char* tris[12] = {"0 1 3", "0 3 2", "4 5 7", "4 7 6", "0 1 5", "0 5 4",
                          "2 3 7", "2 7 6", "0 2 6", "0 6 4", "1 3 7", "1 7 5"};
  for (const char* t : tris) s += std::string("<TRIANGLE points=\"") + t + "\"/>";
  return s + "</GEOMETRY>";
}

TEST(CarDamageDescription, SectionDefaultsHoldWithoutTheirElements) {
  auto d = describe("");
  EXPECT_EQ(d->damageMultiple, 1.0f);
  EXPECT_EQ(d->normalMapDistanceScale, 20.0f);
  EXPECT_EQ(d->subdivX, 1);
  // The cosine of 1 degree; the smash value below is that of 2 degrees.
  EXPECT_FLOAT_EQ(d->crackCosTheta, 0.9998477f);
  EXPECT_FLOAT_EQ(d->smashCosTheta, 0.9993908f);
  EXPECT_EQ(d->widths[0], 3.0f);
  EXPECT_EQ(d->strengthBoxCount, 0u);
  // without "PARTS" the fields stay as they were before the read
  KtCarDamageDescription kept;
  // Both values differ from the defaults of 0.1 and 1, so a read that wrote defaults would be
  // noticed.
  kept.smashLightCluster = 7.0f;
  kept.wiperDetachesWithWindscreen = 0;
  kept.read(ktLoadXml("<DAMAGE/>")->getRootElement());
  EXPECT_EQ(kept.smashLightCluster, 7.0f);
  EXPECT_EQ(kept.wiperDetachesWithWindscreen, 0);
  // An empty element is enough to bring in the defaults; its presence decides, not its attributes.
  EXPECT_EQ(describe("<PARTS/>")->wiperDetachesWithWindscreen, 1);
  EXPECT_FLOAT_EQ(describe("<PARTS/>")->smashLightCluster, 0.1f);
}

TEST(CarDamageDescription, FemsValuesNeedTheEditorSwitch) {
  // Without the switch the given 2 is ignored and the default of 1 stays.
  EXPECT_EQ(describe("<FEMS m_damage_multiple=\"2\" max_compression_factor=\"3\"/>")->damageMultiple, 1.0f);
  auto on = describe("<FEMS m_damage_multiple=\"2\" max_compression_factor=\"3\" m_enableEditorExtraParameters=\"1\"/>");
  EXPECT_EQ(on->damageMultiple, 2.0f);
  EXPECT_EQ(on->maxCompressionFactor, 3.0f);
  auto maps = describe("<FEMS m_normalMapDistanceStart=\"0.2\" m_normalMapDistanceFull=\"0.7\" m_normalMapDistance=\"5\"/>");
  // The scale is 1 / (full - start) = 1 / (0.7 - 0.2) = 2. These values need no switch, and the
  // distance of 5 does not enter the result.
  EXPECT_FLOAT_EQ(maps->normalMapDistanceScale, 2.0f);
  EXPECT_FLOAT_EQ(maps->normalMapDistanceFull, 0.7f);
}

TEST(CarDamageDescription, StrengthBoxesTakeTheirDefaultsAndStopAt32) {
  auto d = describe("<FEMS><GEOMETRY id=\"strength_main\"><BOX/><BOX size=\"1 2 3 4\" crush=\"0.5\" "
                    "transform=\"1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1\"/></GEOMETRY><GEOMETRY id=\"other\"><BOX/></GEOMETRY></FEMS>");
  // The box under "other" is not counted; only the geometry named strength_main supplies strength
  // boxes.
  ASSERT_EQ(d->strengthBoxCount, 2u);
  const KtDamageStrengthBox& bare = d->strengthBoxes[0];
  EXPECT_EQ(bare.size.x, 0.1f);
  EXPECT_EQ(bare.size.y, 0.1f);
  EXPECT_EQ(bare.size.z, 0.1f);
  EXPECT_EQ(bare.size.w, 0.0f);
  EXPECT_EQ(bare.transform.col[0].x, 1.0f);
  EXPECT_EQ(bare.transform.col[3].x, 0.0f);
  EXPECT_EQ(bare.crush, 0.1f);
  EXPECT_EQ(bare.damage, 1.0f);
  // The sixteen numbers fill the matrix column by column, so the last four, 5 6 7 1, are the
  // position.
  EXPECT_EQ(d->strengthBoxes[1].transform.col[3].y, 6.0f);
  EXPECT_EQ(d->strengthBoxes[1].size.w, 4.0f);
  std::string many = "<FEMS><GEOMETRY id=\"strength_main\">";
  // Each box carries its own index as crush, which shows which ones survive the limit: the last
  // slot holds 31, so the first 32 are kept and the final one is dropped.
  for (int i = 0; i < 33; ++i) many += "<BOX crush=\"" + std::to_string(i) + "\"/>";
  auto capped = describe(many + "</GEOMETRY></FEMS>");
  EXPECT_EQ(capped->strengthBoxCount, 32u);
  EXPECT_EQ(capped->strengthBoxes[31].crush, 31.0f);
}

TEST(CarDamageDescription, CollisionValuesPlanesAndPositions) {
  auto d = describe("<SIMPLECOLL m_active=\"1\" m_numPlanes=\"2\" p1_y=\"4\" p1_d=\"-1\"/>"
                    "<COLLISION m_subdivX=\"3\" m_subdivX_pos=\"0.1 0.2\" m_cs_roof_y=\"1.3\" m_flatten_back=\"0x10\"/>");
  EXPECT_EQ(d->simpleCollActive, 1);
  EXPECT_EQ(d->planeCount, 2u);
  EXPECT_EQ(d->planes[1].y, 4.0f);
  EXPECT_EQ(d->planes[1].w, -1.0f);
  EXPECT_EQ(d->subdivX, 3);
  EXPECT_FLOAT_EQ(d->subdivXPos[0], 0.1f);
  EXPECT_FLOAT_EQ(d->subdivXPos[1], 0.2f);
  // Only two positions were given, so the third keeps its default.
  EXPECT_FLOAT_EQ(d->subdivXPos[2], 0.75f);
  EXPECT_FLOAT_EQ(d->subdivZPos[1], 0.5f);
  EXPECT_FLOAT_EQ(d->groundClearance, 0.17f);
  EXPECT_FLOAT_EQ(d->csRoofY, 1.3f);
  // The value is written in hexadecimal: 0x10 is 16.
  EXPECT_EQ(d->flattenBack, 16);
  // The log has to exist before the read whose message it should catch.
  KtCaptureLog log;
  EXPECT_EQ(describe("<SIMPLECOLL m_numPlanes=\"5000\" p31_x=\"2\"/>")->planeCount, 32u);
  EXPECT_TRUE(log.contains("m_numPlanes 5000 cut to 32"));
  // A negative count becomes 0 and does not wrap round to a huge unsigned number that would then
  // be cut to 32.
  EXPECT_EQ(describe("<SIMPLECOLL m_numPlanes=\"-4\"/>")->planeCount, 0u);
}

TEST(CarDamageDescription, MeshLimitsAndTrianglesNamingUnreadPoints) {
  std::string g = "<COLLISION><GEOMETRY id=\"collision_main\">";
  for (int i = 0; i < 90; ++i) g += "<POINT pos=\"" + std::to_string(i) + " 0 0 7\"/>";
  for (int i = 0; i < 120; ++i) g += "<TRIANGLE points=\"0 1 2\"/>";
  g += "<TRIANGLE points=\"0 1 80\"/><TRIANGLE/></GEOMETRY></COLLISION>";
  // The active plane hull keeps the hull from being measured on this mesh, whose points all lie on
  // one line.
  auto d = describe("<SIMPLECOLL m_active=\"1\"/>" + g);
  EXPECT_EQ(d->collisionMesh.pointCount, 80u);
  EXPECT_EQ(d->collisionMesh.points[79].x, 79.0f);
  // The fourth number in the document was 7, but a point is stored with w = 1.
  EXPECT_EQ(d->collisionMesh.points[79].w, 1.0f);
  EXPECT_EQ(d->collisionMesh.triangleCount, 110u);

  KtCaptureLog log;
  // Three points make 0 to 2 the valid indices, so 3 and -1 each cost their triangle.
  auto bad = describe("<COLLISION><GEOMETRY id=\"collision_main\"><POINT/><POINT/><POINT/>"
                      "<TRIANGLE points=\"0 1 3\"/><TRIANGLE points=\"0 -1 2\"/><TRIANGLE points=\"2 1 0\"/>"
                      "<TRIANGLE/></GEOMETRY></COLLISION>");
  EXPECT_EQ(bad->collisionMesh.triangleCount, 2u);  // "2 1 0" and the bare one (0 0 0)
  // Dropped triangles leave no gap: the third one in the document moves into slot 0.
  EXPECT_EQ(bad->collisionMesh.triangles[0][0], 2u);
  EXPECT_TRUE(log.contains("2 collision triangles name unread points"));
}

TEST(CarDamageDescription, HullValuesFromAMeshEqualTheBoxItSpans) {
  // No two sides lie at the same distance from the origin, so a mix-up of front and rear, or left
  // and right, would change a result.
  auto d = describe("<COLLISION>" + boxMesh(-0.8f, 0.1f, -2.0f, 0.9f, 1.4f, 2.2f) + "</COLLISION>");
  EXPECT_FLOAT_EQ(d->csBottomY, 0.1f);
  EXPECT_FLOAT_EQ(d->csRoofY, 1.4f);
  EXPECT_FLOAT_EQ(d->csFrontCentreZ, 2.2f);
  EXPECT_FLOAT_EQ(d->csRearCentreZ, -2.0f);
  // Left is the positive x side, so it takes the larger bound.
  EXPECT_FLOAT_EQ(d->csLeftX, 0.9f);
  EXPECT_FLOAT_EQ(d->csRightX, -0.8f);
  // Half-way between the sides: (0.9 - 0.8) / 2 = 0.05.
  EXPECT_NEAR(d->csCentreX, 0.05f, 1e-6f);
  // A box front is upright over its full height, so this gives the roof height of 1.4, not the
  // middle of the face at 0.75.
  EXPECT_NEAR(d->csFrontMidY, 1.4f, 1e-5f);
  EXPECT_NEAR(d->csRearMidY, 1.4f, 1e-5f);
  EXPECT_NEAR(d->csFrontLeftZ, 2.2f, 1e-5f);
  EXPECT_NEAR(d->csFrontRightZ, 2.2f, 1e-5f);
  EXPECT_NEAR(d->csRearLeftZ, -2.0f, 1e-5f);
  EXPECT_NEAR(d->csRearRightZ, -2.0f, 1e-5f);
  EXPECT_NEAR(d->csRoofFrontZ, 2.2f, 1e-5f);
  EXPECT_NEAR(d->csRoofRearZ, -2.0f, 1e-5f);
  EXPECT_NEAR(d->csRoofLeftX, 0.9f, 1e-5f);
  EXPECT_NEAR(d->csRoofRightX, -0.8f, 1e-5f);
  // an active plane hull keeps the values the document gives
  auto planes = describe("<SIMPLECOLL m_active=\"1\"/><COLLISION m_cs_roof_y=\"3\">" + boxMesh(0, 0, 0, 1, 1, 1) + "</COLLISION>");
  // Measuring the mesh would have given 1, the top of the box.
  EXPECT_EQ(planes->csRoofY, 3.0f);
}

TEST(CarDamageDescription, MeshQueries) {
  auto d = describe("<SIMPLECOLL m_active=\"1\"/><COLLISION>" + boxMesh(0, 0, 0, 1, 1, 1) + "</COLLISION>");
  // The end point is both input and output: on a hit it is moved to where the segment meets the
  // mesh.
  KtVector4 to = {0.5f, 0.5f, -3.0f, 1.0f};
  EXPECT_TRUE(d->collisionMesh.castSegment({0.5f, 0.5f, 3.0f, 1.0f}, to));
  // The segment runs down from z = 3 and crosses both z faces; the nearer one at 1 must win over
  // the one at 0.
  EXPECT_NEAR(to.z, 1.0f, 1e-5f);
  KtVector4 miss = {5.0f, 5.0f, -3.0f, 1.0f};
  EXPECT_FALSE(d->collisionMesh.castSegment({5.0f, 5.0f, 3.0f, 1.0f}, miss));
  // A miss leaves the end point as it was.
  EXPECT_EQ(miss.z, -3.0f);
  KtVector4 closest;
  ASSERT_TRUE(d->collisionMesh.closestPoint({0.5f, 3.0f, 0.5f, 1.0f}, closest));
  EXPECT_NEAR(closest.y, 1.0f, 1e-5f);
  KtCarCollisionMesh empty;
  KtVector4 lo, hi;
  // An empty mesh reports failure through the return value, so callers must check it before using
  // the outputs.
  EXPECT_FALSE(empty.getBounds(lo, hi));
  EXPECT_FALSE(empty.closestPoint(lo, closest));
}
} // namespace

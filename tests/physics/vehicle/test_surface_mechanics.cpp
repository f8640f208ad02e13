// The surface block of a material: defaults with and without "MECHANICS", clamps, the
// force-feedback kind, the separated pairs, and the block through the material library.
#include "physics/vehicle/kt_surface_mechanics.h"
#include "support/kt_load_xml.h"

#include "base/xml/kt_i_xml_tree_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Each test puts a fragment of XML inside a MATERIAL element, parses it and lets
// KtSurfaceMechanics::read fill a zeroed block, which comes back by value. Three situations are
// kept apart: no MECHANICS element, an empty one, and one with attributes. The block owes part of
// its result to its starting zeros, so they belong to the expected values.
KtSurfaceMechanics readMaterial(const std::string& inner) {
  auto doc = ktLoadXml("<MATERIAL name=\"TARM\">" + inner + "</MATERIAL>");
  KtSurfaceMechanics block;
  memset(&block, 0, sizeof(block));  // as the material library hands it over
  KtSurfaceMechanics::read(&block, doc->getRootElement());
  return block;
}

TEST(SurfaceMechanics, WithoutMechanicsTheDefaultsHold) {
  const KtSurfaceMechanics s = readMaterial("");
  EXPECT_EQ(s.grip, 1.0f);
  EXPECT_STREQ(s.name, "?????");
  EXPECT_EQ(s.ffbSurface, static_cast<uint32_t>(KtFfbSurface::kTarmac));
  EXPECT_EQ(s.bumpsTimeBased, 1);
  EXPECT_EQ(s.bumpsWavelength, 0.05f);
  EXPECT_EQ(s.minimumSpeedForSlowdown, 20.0f);
  EXPECT_EQ(s.speedForMaximumSlowdown, 40.0f);
  EXPECT_EQ(s.hardness, 1.0f);
  EXPECT_EQ(s.lsWavelen, 0.0f);  // the ls values keep the zeroed block
}

TEST(SurfaceMechanics, AnEmptyElementGivesAnEmptyNameAndTheDefaultKind) {
  const KtSurfaceMechanics s = readMaterial("<MECHANICS/>");
  EXPECT_STREQ(s.name, "");
  EXPECT_EQ(s.ffbSurface, 11u);
  EXPECT_EQ(s.lsAmp, 0.0f);
  EXPECT_EQ(s.lsWavelen, 0.01f);
  // the zeroed block's equal pairs are separated too
  EXPECT_FLOAT_EQ(s.lsSsFull, 0.1f);
  EXPECT_FLOAT_EQ(s.lsCsNo, 0.1f);
  EXPECT_EQ(s.lsSsNo, 0.0f);
  EXPECT_EQ(s.lsCsFull, 0.0f);
}

TEST(SurfaceMechanics, AttributesAreReadClampedAndMatched) {
  struct Case {
    const char* attributes;
    float KtSurfaceMechanics::*field;
    float expected;
  };
  // Text after a number spoils the whole value: "0.1m" leaves the wavelength at 0.05 and does not
  // yield 0.1.
  const Case cases[] = {
      {"bumpsrealproportion=\"1.7\"", &KtSurfaceMechanics::bumpsRealProportion, 1.0f},
      {"bumpsrealproportion=\"-0.2\"", &KtSurfaceMechanics::bumpsRealProportion, 0.0f},
      {"bumpsrealproportion=\"0.4\"", &KtSurfaceMechanics::bumpsRealProportion, 0.4f},
      {"grip=\"0.7\"", &KtSurfaceMechanics::grip, 0.7f},
      {"ls_ss_no=\"5\" ls_ss_full=\"5\"", &KtSurfaceMechanics::lsSsFull, 5.1f},
      {"ls_cs_no=\"5\" ls_cs_full=\"5\"", &KtSurfaceMechanics::lsCsNo, 5.1f},
      {"ls_cs_no=\"5\" ls_cs_full=\"5\"", &KtSurfaceMechanics::lsCsFull, 5.0f},
      {"ls_wavelen=\"2\"", &KtSurfaceMechanics::lsWavelen, 2.0f},
      {"slowdown=\"3\" minimumSpeedForSlowdown=\"5\"", &KtSurfaceMechanics::minimumSpeedForSlowdown, 5.0f},
      // numbers that do not parse keep the defaults
      {"grip=\"\"", &KtSurfaceMechanics::grip, 1.0f},
      {"hardness=\"soft\"", &KtSurfaceMechanics::hardness, 1.0f},
      {"minimumSpeedForSlowdown=\" \"", &KtSurfaceMechanics::minimumSpeedForSlowdown, 20.0f},
      {"bumpswavelength=\"0.1m\"", &KtSurfaceMechanics::bumpsWavelength, 0.05f},
  };
  for (const Case& c : cases) {
    const KtSurfaceMechanics s = readMaterial(std::string("<MECHANICS ") + c.attributes + "/>");
    EXPECT_FLOAT_EQ(s.*c.field, c.expected) << c.attributes;
  }
  EXPECT_EQ(readMaterial("<MECHANICS ffb_surface=\"gravel\"/>").ffbSurface, 4u);
  // A kind that matches nothing falls back to 11, the same value an empty element gives.
  EXPECT_EQ(readMaterial("<MECHANICS ffb_surface=\"SNOW\"/>").ffbSurface, 11u);
  EXPECT_EQ(readMaterial("<MECHANICS dirt_build_up=\"true\"/>").getDirtBuildUp(), true);
  // Only a recognised word changes the switch; "maybe" leaves the default of 1, and the next line
  // shows that "false" clears it.
  EXPECT_EQ(readMaterial("<MECHANICS bumpstimebased=\"maybe\"/>").bumpsTimeBased, 1);
  EXPECT_EQ(readMaterial("<MECHANICS bumpstimebased=\"false\"/>").bumpsTimeBased, 0);
  // The name is cut to 63 characters plus its NUL. The returned block is a temporary, but it lives
  // until the whole expression has been evaluated.
  EXPECT_EQ(strlen(readMaterial("<MECHANICS name=\"" + std::string(80, 'g') + "\"/>").name), 63u);
}
} // namespace

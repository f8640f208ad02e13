// Packing the debug options into the four shader vectors, and the shader header.
#include "render/kt_rn_debug_options.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Scales a component by 2^30, so 0.5 shows as bit 29, 0.25 as bit 28 and 2^-24 as bit 6. The
// product is exact in double, and the floor drops what lies below bit 0.
uint32_t bitsOf(float component) { return static_cast<uint32_t>(std::floor(static_cast<double>(component) * 1073741824.0)); }

// Gives every bool a macro, since an option without one is not packed. A failing ASSERT ends this
// helper but not the calling test, which goes on with fewer options.
void addBools(KtRnDebugOptions& options, int count, bool value) {
  for (int i = 0; i < count; ++i) {
    char name[16];
    char macro[24];
    std::snprintf(name, sizeof(name), "b%d", i);
    std::snprintf(macro, sizeof(macro), "DEBUG_B%d", i);
    ASSERT_EQ(options.addBool(name, "", macro, value), 0);
  }
}

}  // namespace

// The first bool is worth 2^29 / 2^30, so with it alone switched on the component reads exactly
// 0.5.
TEST(RnDebugOptionsPack, OneBoolTakesBit29OfTheFirstComponent) {
  KtRnDebugOptions options;
  addBools(options, 1, true);
  float constants[16] = {};
  options.packShaderParameters(constants);
  EXPECT_EQ(bitsOf(constants[0]), 1u << 29);
  for (int c = 1; c < 16; ++c) EXPECT_EQ(constants[c], 0.0f);
}

// An enum takes a whole component, in the order added, and the bools start in the next free one,
// 24 to a component from bit 29 down to bit 6. Here components 0 and 1 hold the enums, 2 holds b0
// to b23 and 3 holds b24 to b30.
TEST(RnDebugOptionsPack, BoolsFollowTheNumericOptionsThirtyToAComponent) {
  KtRnDebugOptions options;
  ASSERT_EQ(options.addEnum("first", "", "DEBUG_FIRST", "a|b|c"), 0);
  ASSERT_EQ(options.addEnum("second", "", "DEBUG_SECOND", "a|b"), 0);
  options.setFromText("first:c");
  addBools(options, 31, true);
  float constants[16] = {};
  options.packShaderParameters(constants);
  EXPECT_EQ(constants[0], 2.0f);  // position of "c"
  EXPECT_EQ(constants[1], 0.0f);
  // A full component stays below 1.0: every bool reads back as on.
  EXPECT_EQ(bitsOf(constants[2]), ((1u << 24) - 1) << 6);
  // 24 set bits make 1 - 2^-24, which a float's 24-bit significand holds exactly. A 25th would
  // round the sum up to 1.0, whose fraction is 0, and the bools would read as off.
  EXPECT_LT(constants[2], 1.0f);
  // The 25th bool starts ".w".
  EXPECT_EQ(bitsOf(constants[3]), ((1u << 7) - 1) << 23);
  // The shader's reading of each bool, in float arithmetic.
  for (int i = 0; i < 31; ++i) {
    // The factor moves the bool's bit to the 0.5 place and earlier bools into the integer part,
    // which floor takes away. For i = 25, component 3 holds 127/128; doubled it is 1.984, and the
    // fraction 0.984 means on.
    const float scaled = constants[2 + i / 24] * static_cast<float>(1u << (i % 24));
    EXPECT_GE(scaled - std::floor(scaled), 0.5f) << "bool " << i;
  }
}

// Had "hidden" taken a component, "shown" would land at index 1; had "quiet" taken a bit, "loud"
// would sit at bit 28.
TEST(RnDebugOptionsPack, OptionWithoutMacroTakesNoComponent) {
  KtRnDebugOptions options;
  ASSERT_EQ(options.addEnum("hidden", "", "", "a|b"), 0);
  ASSERT_EQ(options.addEnum("shown", "", "DEBUG_SHOWN", "a|b"), 0);
  ASSERT_EQ(options.addBool("quiet", "", "", true), 0);
  ASSERT_EQ(options.addBool("loud", "", "DEBUG_LOUD", true), 0);
  options.setFromText("shown:b");
  float constants[16] = {};
  options.packShaderParameters(constants);
  EXPECT_EQ(constants[0], 1.0f);
  EXPECT_EQ(bitsOf(constants[1]), 1u << 29);
}

// Packing rewrites the bits its options own on top of what the block already holds. Bit 6 is the
// last of the 24 places and is free here, as three bools use bits 29 to 27.
TEST(RnDebugOptionsPack, SwitchingABoolOffKeepsTheOtherBits) {
  KtRnDebugOptions options;
  addBools(options, 3, true);
  float constants[16] = {};
  constants[0] = static_cast<float>(64.0 / 1073741824.0);  // bit 6, held by no option
  options.packShaderParameters(constants);
  EXPECT_EQ(bitsOf(constants[0]), (1u << 29) | (1u << 28) | (1u << 27) | (1u << 6));
  options.setFromText("b0:false");
  options.packShaderParameters(constants);
  EXPECT_EQ(bitsOf(constants[0]), (1u << 28) | (1u << 27) | (1u << 6));
}

TEST(RnDebugOptionsPack, NothingToPackLeavesTheBlock) {
  KtRnDebugOptions options;
  ASSERT_EQ(options.addFloat("lodGroupRange", "", 100.0f), 0);
  float constants[16];
  // Filled with a value other than 0, so that a pack which cleared the block first would show.
  for (float& c : constants) c = 7.0f;
  options.packShaderParameters(constants);
  for (float c : constants) EXPECT_EQ(c, 7.0f);
}

// Sixteen enums use up the sixteen components. The bools are then dropped, not folded into a used
// component, where b0 would show as 0.5.
TEST(RnDebugOptionsPack, OptionsPastTheLastComponentAreLeftOut) {
  KtRnDebugOptions options;
  for (int i = 0; i < 16; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "e%d", i);
    ASSERT_EQ(options.addEnum(name, "", name, "a|b"), 0);
  }
  addBools(options, 2, true);
  float constants[16] = {};
  options.packShaderParameters(constants);
  for (float c : constants) EXPECT_EQ(c, 0.0f);
}

TEST(RnDebugOptionsHeader, PrintedOnceAndNamesEachComponent) {
  KtRnDebugOptions options;
  ASSERT_EQ(options.addEnum("display", "What to show", "g_debug_display", "lit|albedo"), 0);
  ASSERT_EQ(options.addBool("noFog", "Fog off", "", true), 0);
  ASSERT_EQ(options.addBool("wire", "Wire frame", "g_debug_wire", false), 0);
  ASSERT_EQ(options.addBool("flat", "Flat light", "g_debug_flat", true), 0);
  std::string t;
  {
    KtCaptureLog capture;
    float constants[16] = {};
    // A request is a flag for the next pack, not a count: two requests print one header, and the
    // second pack prints none.
    options.requestHeader();
    options.requestHeader();
    options.packShaderParameters(constants);
    options.packShaderParameters(constants);
    t = capture.text();
  }
  const char* start = "......Start Generating Debug Parameter Shader File";
  ASSERT_NE(t.find(start), std::string::npos);
  EXPECT_EQ(t.find(start), t.rfind(start));
  EXPECT_NE(t.find("......Finish Generating Debug Parameter Shader File......"), std::string::npos);
  EXPECT_NE(t.find("   KT_GFX_CBLOCK_VAR( cbDebug, KtFloat4, g_debugOption3 , 3 ) \n"), std::string::npos);
  EXPECT_NE(t.find("#   error \"KT_SHADER_TYPE_* not defined.\""), std::string::npos);
  EXPECT_NE(t.find("@[Option]:display\n@[Desc]:What to show\n@[Type]:enum\n@[Enum Name/Value List]:\n"
                   "    [Name]lit: [Shader Value]0\n    [Name]albedo: [Shader Value]1\n*/\n"
                   "#define g_debug_display ((int)g_debugOption0.x)\n\n"),
            std::string::npos);
  // "wire" holds the 0.5 bit and needs no shift, while "flat" holds the 0.25 bit and is doubled to
  // reach 0.5. Both are in .y because the enum took .x.
  EXPECT_NE(t.find("#define g_debug_wire ( frac(g_debugOption0.y * 1.000000) >= 0.5 )\n"), std::string::npos);
  EXPECT_NE(t.find("#define g_debug_flat ( frac(g_debugOption0.y * 2.000000) >= 0.5 )\n"), std::string::npos);
  EXPECT_EQ(t.find("noFog"), std::string::npos);
  EXPECT_NE(t.find("#endif //KT_RN_DEBUG_PARAMETERS_H_INCLUDED"), std::string::npos);
}

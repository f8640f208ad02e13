// The renderer's layer and technique names: indices, bits, the full table, cut and empty names.
#include "render/kt_render_name_tables.h"

#include "base/core/kt_error.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The order matters: indices count from 1 and the mask is 1 << (index - 1). "FEmain" is fourth, so
// it has index 4 and mask 8.
const char* const kLayers[] = {"main", "depth", "FEKartDriver", "FEmain", "FEKartDriverRefl", "ui_3dRefl"};
const char* const kTechniques[] = {"default", "defaultLOD1", "defaultLOD2", "defaultLOD3", "defaultLOD4"};

// Expects an empty table if the indices are to match the array positions. The returned indices are
// dropped because the tests look the names up again.
void registerDefaults(KtRenderNameTables& names) {
  for (const char* name : kLayers) (void)names.registerLayer(name);
  for (const char* name : kTechniques) (void)names.registerTechnique(name);
}

} // namespace

TEST(RenderNameTables, TheRenderersDefaultNamesTakeTheirIndicesInOrder) {
  KtRenderNameTables names;
  registerDefaults(names);
  EXPECT_EQ(names.findLayer("FEmain"), 4u);
  EXPECT_EQ(names.getLayerMask("FEmain"), 8u);
  EXPECT_EQ(names.findTechnique("defaultLOD4"), 5u);
  EXPECT_EQ(names.registerLayer("main"), 1u) << "registered again, nothing added";
  // Six default layers are in the table, so the next new name takes 7; registering "main" again
  // used up nothing.
  EXPECT_EQ(names.registerLayer("light"), 7u);
  EXPECT_EQ(names.findLayer("default"), 0u) << "layers and techniques are separate tables";
  EXPECT_EQ(names.findTechnique("main"), 0u);
  EXPECT_EQ(names.findLayer("Main"), 0u) << "compared exactly";
}

TEST(RenderNameTables, AFullTableRefusesTheThirtyThirdName) {
  KtRenderNameTables names;
  // Registers exactly as many names as a 32-bit mask has bits. The last one has bit 1 << 31, which
  // is why there can be no thirty-third.
  for (uint32_t i = 1; i <= 32; ++i) ASSERT_EQ(names.registerLayer(("layer" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(names.getLayerMask("layer32"), 0x80000000u);
  EXPECT_EQ(names.registerLayer("extra"), 0u);
  EXPECT_EQ(names.findLayer("extra"), 0u);
  EXPECT_EQ(names.getLayerMask("extra"), 0u);
  EXPECT_EQ(names.findLayer("layer32"), 32u) << "unchanged";
  EXPECT_EQ(names.registerTechnique("extra"), 1u) << "the technique table has its own room";
}

// Index 0 means no name and is never given to an entry, so refusal and a failed look-up read the
// same, and the mask for it is 0.
TEST(RenderNameTables, AnEmptyNameIsNeverStoredAndSelectsNothing) {
  KtRenderNameTables names;
  EXPECT_EQ(names.registerLayer(""), 0u);
  EXPECT_EQ(names.registerLayer(nullptr), 0u);
  EXPECT_EQ(names.findLayer(""), 0u);
  EXPECT_EQ(names.getLayerMask(""), 0u);
  EXPECT_EQ(names.registerTechnique(""), 0u);
  EXPECT_EQ(names.registerLayer("main"), 1u) << "the first entry is still free";
}

TEST(RenderNameTables, ALongNameIsCutReportedOnceAndFoundByItsCutForm) {
  KtRenderNameTables names;
  const std::string full(40, 'x');
  const std::string cut(31, 'x');
  KtCaptureLog log;
  {
    // The scope ends before the later look-ups, so the overflow code is tied to the registration
    // that cut the name.
    KtErrorScope scope;
    EXPECT_EQ(names.registerLayer(full.c_str()), 1u);
    EXPECT_EQ(scope.code, KtErr::kOverflow);
  }
  EXPECT_TRUE(log.contains("longer than 31")) << log.text();
  EXPECT_EQ(names.findLayer(cut.c_str()), 1u);
  // A look-up cuts its argument the same way, so the 40-character form meets the stored 31. Two
  // long names that agree in their first 31 characters would share one entry.
  EXPECT_EQ(names.findLayer(full.c_str()), 1u);
  EXPECT_EQ(names.registerLayer(full.c_str()), 1u) << "no second copy";
  // Index 2 shows that the three spellings above used a single entry.
  EXPECT_EQ(names.registerLayer("next"), 2u);
}

TEST(RenderNameTables, ClearEmptiesBothTables) {
  KtRenderNameTables names;
  registerDefaults(names);
  names.clear();
  for (const char* name : kLayers) EXPECT_EQ(names.findLayer(name), 0u) << name;
  for (const char* name : kTechniques) EXPECT_EQ(names.findTechnique(name), 0u) << name;
  EXPECT_EQ(names.getLayerMask("main"), 0u);
  // Indices restart at 1 after clear(), so an index or mask kept from before is valid only if the
  // names are registered again in the same order.
  registerDefaults(names);
  EXPECT_EQ(names.findLayer("FEmain"), 4u) << "the same order gives the same indices";
}

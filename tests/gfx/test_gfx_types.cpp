// Type records of the graphics object family: kinds tested with isA the way the render pipeline
// chooses a resolve, and short names as registered (cut to 15 characters).
#include "gfx/ios/kt_gfx_ios.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks the static type records directly, without making a device or any object. The first test
// asks isA about pairs of records and expects 1 for a direct or more distant base and 0 for types
// that merely sit beside each other. The second compares the registered short names with a table
// and then looks one record up by its name.
TEST(GfxTypes, IsAFollowsTheFamily) {
  // The rows expecting 0 matter as much as the others: a back buffer or a multisampled target
  // taken for a 2D render target would send a caller that chooses by isA down the wrong branch.
  const struct {
    const KtObjectTypeInfo* type;
    const KtObjectTypeInfo* base;
    int expected;
  } cases[] = {
      {&KtGfxVSConstantBlock::s_typeInfo, &KtGfxConstantBlock::s_typeInfo, 1},
      {&KtGfxPSConstantBlock::s_typeInfo, &KtGfxConstantBlock::s_typeInfo, 1},
      {&KtGfxIOS::s_typeInfo, &KtGfxContext::s_typeInfo, 1},
      {&KtGfxIOS::s_typeInfo, &KtGfx::s_typeInfo, 1},
      {&KtGfxIOS::s_typeInfo, &KtGfxObject::s_typeInfo, 1},
      {&KtGfxDeferredContext::s_typeInfo, &KtGfxContext::s_typeInfo, 1},
      {&KtGfxDeferredContext::s_typeInfo, &KtGfx::s_typeInfo, 0},
      {&KtGfxMSAARenderTarget::s_typeInfo, &KtGfxRenderTarget2D::s_typeInfo, 0},
      {&KtGfxBackBuffer::s_typeInfo, &KtGfxRenderTarget2D::s_typeInfo, 0},
      {&KtGfxBackBuffer::s_typeInfo, &KtGfxMSAARenderTarget::s_typeInfo, 0},
      {&KtGfxBackBufferIOS::s_typeInfo, &KtGfxBackBuffer::s_typeInfo, 1},
      {&KtGfxRenderTarget2DIOS::s_typeInfo, &KtGfxRenderTarget2D::s_typeInfo, 1},
      {&KtGfxTexture2DIOS::s_typeInfo, &KtGfxTexture2D::s_typeInfo, 1},
      {&KtGfxTexture2DIOS::s_typeInfo, &KtGfxRenderTarget2D::s_typeInfo, 0},
      {&KtGfxVertexShaderIOS::s_typeInfo, &KtGfxPixelShader::s_typeInfo, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KtObjectTypeInfo::isA(c.type, c.base), c.expected) << c.type->fullName << " / " << c.base->fullName;
  }
}

// A name that is too long is cut, not refused: KtGfxRenderTarget2DIOS keeps its first 15
// characters, KtGfxRenderTarg. Two long names with the same first 15 would end up alike.
TEST(GfxTypes, ShortNamesAreKeptToFifteenCharacters) {
  const struct {
    const KtObjectTypeInfo* type;
    const char* shortName;
  } cases[] = {
      {&KtGfxObject::s_typeInfo, "GfxObject"},
      {&KtGfxMSAADepthStencilTarget::s_typeInfo, "GfxMSAADST"},
      {&KtGfx::s_typeInfo, "Gfx"},
      {&KtGfxIOS::s_typeInfo, "KtGfxIOS"},
      {&KtGfxBackBufferIOS::s_typeInfo, "GfxBBIOS"},
      {&KtGfxTexture2DIOS::s_typeInfo, "KtGfxTex2DIOS"},
      {&KtGfxVertexShaderIOS::s_typeInfo, "KtGfxVSIOS"},
      // Registered under its full name, cut by the registry.
      {&KtGfxRenderTarget2DIOS::s_typeInfo, "KtGfxRenderTarg"},
      {&KtGfxDepthStencilStateIOS::s_typeInfo, "KtGfxDepthStenc"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.type->shortName, c.shortName) << c.type->fullName;
    EXPECT_LE(std::strlen(c.type->shortName), 15u);
  }
  // The lookup takes the short name and must return the very same record, not an equal copy.
  EXPECT_EQ(KtObjectTypeInfo::findByShortName("GfxRT2D"), &KtGfxRenderTarget2D::s_typeInfo);
}

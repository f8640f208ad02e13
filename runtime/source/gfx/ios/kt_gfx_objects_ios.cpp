// Type records of the OpenGL ES classes; a class without a short name of its own registers its
// full name, which the registry cuts to 15 characters.
#include "gfx/ios/kt_gfx_ios.h"

// Each line ties a class to its registered name and the type record of its engine base class,
// which lets the device's objects be related to the general types. Only the address of the base
// record is passed, and that is valid whatever order the source files are initialised in.
KT_DEFINE_TYPE(KtGfxTexture2DIOS, "KtGfxTex2DIOS", &KtGfxTexture2D::s_typeInfo);
// Cut to 15 characters this becomes KtGfxRenderTarg, and so do the 3D, depth, setup and cube
// render target names below. The short name alone cannot tell these classes apart.
KT_DEFINE_TYPE(KtGfxRenderTarget2DIOS, "KtGfxRenderTarget2DIOS", &KtGfxRenderTarget2D::s_typeInfo);
KT_DEFINE_TYPE(KtGfxRenderTarget3DIOS, "KtGfxRenderTarget3DIOS", &KtGfxRenderTarget3D::s_typeInfo);
KT_DEFINE_TYPE(KtGfxRenderTargetDepthIOS, "KtGfxRenderTargetDepthIOS", &KtGfxRenderTargetDepth::s_typeInfo);
// Its first 15 characters, KtGfxDepthStenc, are also those of KtGfxDepthStencilStateIOS.
KT_DEFINE_TYPE(KtGfxDepthStencilTargetIOS, "KtGfxDepthStencilTargetIOS", &KtGfxDepthStencilTarget::s_typeInfo);
// Code that looks this class up by name needs the short form given here, not the class name.
KT_DEFINE_TYPE(KtGfxBackBufferIOS, "GfxBBIOS", &KtGfxBackBuffer::s_typeInfo);
KT_DEFINE_TYPE(KtGfxRenderTargetSetupIOS, "KtGfxRenderTargetSetupIOS", &KtGfxRenderTargetSetup::s_typeInfo);
KT_DEFINE_TYPE(KtGfxVertexLayoutIOS, "KtGfxVertexLayoutIOS", &KtGfxVertexLayout::s_typeInfo);
KT_DEFINE_TYPE(KtGfxVertexBufferIOS, "KtGfxVertexBufferIOS", &KtGfxVertexBuffer::s_typeInfo);
KT_DEFINE_TYPE(KtGfxIndexBufferIOS, "KtGfxIndexBufferIOS", &KtGfxIndexBuffer::s_typeInfo);
KT_DEFINE_TYPE(KtGfxVertexShaderIOS, "KtGfxVSIOS", &KtGfxVertexShader::s_typeInfo);
KT_DEFINE_TYPE(KtGfxBoundVertexShaderIOS, "KtGfxBoundVertexShaderIOS", &KtGfxBoundVertexShader::s_typeInfo);
KT_DEFINE_TYPE(KtGfxPixelShaderIOS, "KtGfxPSIOS", &KtGfxPixelShader::s_typeInfo);
KT_DEFINE_TYPE(KtGfxSamplerStateIOS, "KtGfxSamplerStateIOS", &KtGfxSamplerState::s_typeInfo);
KT_DEFINE_TYPE(KtGfxRasteriserStateIOS, "KtGfxRasteriserStateIOS", &KtGfxRasteriserState::s_typeInfo);
KT_DEFINE_TYPE(KtGfxBlendStateIOS, "KtGfxBlendStateIOS", &KtGfxBlendState::s_typeInfo);
KT_DEFINE_TYPE(KtGfxDepthStencilStateIOS, "KtGfxDepthStencilStateIOS", &KtGfxDepthStencilState::s_typeInfo);
// The device class itself, recorded under KtGfx like the objects it creates are under their own
// bases.
KT_DEFINE_TYPE(KtGfxIOS, "KtGfxIOS", &KtGfx::s_typeInfo);
// This shortened name has exactly 15 characters, so it survives the cut whole.
KT_DEFINE_TYPE(KtGfxTextureCubeIOS, "KtGfxTexCubeIOS", &KtGfxTextureCube::s_typeInfo);
KT_DEFINE_TYPE(KtGfxRenderTargetCubeIOS, "KtGfxRenderTargetCubeIOS", &KtGfxRenderTargetCube::s_typeInfo);
KT_DEFINE_TYPE(KtGfxMSAARenderTargetIOS, "KtGfxMSAARenderTargetIOS", &KtGfxMSAARenderTarget::s_typeInfo);
KT_DEFINE_TYPE(KtGfxMSAADepthStencilTargetIOS, "KtGfxMSAADepthStencilTargetIOS",
               &KtGfxMSAADepthStencilTarget::s_typeInfo);
// The vertex and pixel blocks stay distinct after the cut, as KtGfxVSConstant and KtGfxPSConstant.
KT_DEFINE_TYPE(KtGfxVSConstantBlockIOS, "KtGfxVSConstantBlockIOS", &KtGfxVSConstantBlock::s_typeInfo);
KT_DEFINE_TYPE(KtGfxPSConstantBlockIOS, "KtGfxPSConstantBlockIOS", &KtGfxPSConstantBlock::s_typeInfo);
KT_DEFINE_TYPE(KtGfxMappedVertexBufferIOS, "KtGfxMappedVertexBufferIOS", &KtGfxMappedVertexBuffer::s_typeInfo);
KT_DEFINE_TYPE(KtGfxMappedIndexBufferIOS, "KtGfxMappedIndexBufferIOS", &KtGfxMappedIndexBuffer::s_typeInfo);

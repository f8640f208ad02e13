// The graphics object family: the abstract kinds the renderer, UI, loaders and blitter see.
// A device implements the kinds it supports; every object is created and destroyed through it.
#pragma once

#include "base/core/kt_object_type_info.h"
#include "gfx/kt_gfx_types.h"

#include <cstdint>

class KtGfxObject {
  KT_DECLARE_ROOT_TYPE()

public:
  virtual ~KtGfxObject() = default;
  // The device's copy of the creation description; null for kinds created without one.
  virtual const void* getDesc() const { return nullptr; }

protected:
  KtGfxObject() = default;
  uint32_t m_word = 0;  // kept for the record's layout; not used by the OpenGL ES classes
};

// Kinds with nothing of their own beyond the type record.
#define KT_GFX_KIND(Class, Parent)                                                                          \
  class Class : public Parent {                                                                             \
    KT_DECLARE_TYPE()                                                                                       \
  }

KT_GFX_KIND(KtGfxTexture1D, KtGfxObject);
KT_GFX_KIND(KtGfxTexture2D, KtGfxObject);
KT_GFX_KIND(KtGfxTexture3D, KtGfxObject);
KT_GFX_KIND(KtGfxTextureCube, KtGfxObject);
KT_GFX_KIND(KtGfxCPUTexture2D, KtGfxObject);
KT_GFX_KIND(KtGfxRenderTarget2D, KtGfxObject);
KT_GFX_KIND(KtGfxRenderTarget3D, KtGfxObject);
KT_GFX_KIND(KtGfxRenderTargetDepth, KtGfxObject);
KT_GFX_KIND(KtGfxRenderTargetCube, KtGfxObject);
KT_GFX_KIND(KtGfxDepthStencilTarget, KtGfxObject);
KT_GFX_KIND(KtGfxMSAARenderTarget, KtGfxObject);
KT_GFX_KIND(KtGfxMSAADepthStencilTarget, KtGfxObject);
KT_GFX_KIND(KtGfxRenderTargetSetup, KtGfxObject);
KT_GFX_KIND(KtGfxVertexBuffer, KtGfxObject);
KT_GFX_KIND(KtGfxIndexBuffer, KtGfxObject);
KT_GFX_KIND(KtGfxSamplerState, KtGfxObject);
KT_GFX_KIND(KtGfxRasteriserState, KtGfxObject);
KT_GFX_KIND(KtGfxBlendState, KtGfxObject);
KT_GFX_KIND(KtGfxDepthStencilState, KtGfxObject);
KT_GFX_KIND(KtGfxMappedTexture1D, KtGfxObject);
KT_GFX_KIND(KtGfxMappedTexture2D, KtGfxObject);
KT_GFX_KIND(KtGfxMappedTexture3D, KtGfxObject);
KT_GFX_KIND(KtGfxMappedTextureCube, KtGfxObject);
KT_GFX_KIND(KtGfxMappedCPUTexture2D, KtGfxObject);

class KtGfxBackBuffer : public KtGfxObject {
  KT_DECLARE_TYPE()

public:
  virtual int32_t getWidth() const = 0;
  virtual int32_t getHeight() const = 0;
};

class KtGfxVertexLayout : public KtGfxObject {
  KT_DECLARE_TYPE()

public:
  // Null past the end.
  virtual const KtGfxVertexElement* getElement(uint32_t index) const = 0;
  virtual uint32_t getElementCount() const = 0;
};

// Named groups of 16-byte registers that shaders read their uniforms from.
class KtGfxConstantBlock : public KtGfxObject {
  KT_DECLARE_TYPE()

public:
  virtual const KtGfxConstantEntry* getEntry(uint32_t index) const = 0;
  virtual uint32_t getEntryCount() const = 0;
  virtual int32_t getSlot() const = 0;
  // The sum of the entries' register counts.
  virtual uint32_t getRegisterCount() const = 0;
};

KT_GFX_KIND(KtGfxVSConstantBlock, KtGfxConstantBlock);
KT_GFX_KIND(KtGfxPSConstantBlock, KtGfxConstantBlock);

// Lookups by uniform name; -1 when absent.
class KtGfxShaderQueries {
public:
  virtual int32_t findConstant(const char* name) const = 0;
  virtual int32_t findTexture(const char* name) const = 0;
  // The texture unit of a sampler uniform.
  virtual int32_t findSampler(const char* name) const = 0;

protected:
  ~KtGfxShaderQueries() = default;
};

class KtGfxVertexShader : public KtGfxObject, public KtGfxShaderQueries {
  KT_DECLARE_TYPE()
};

class KtGfxPixelShader : public KtGfxObject, public KtGfxShaderQueries {
  KT_DECLARE_TYPE()
};

// A vertex shader matched to a vertex layout: what a draw binds.
class KtGfxBoundVertexShader : public KtGfxObject {
  KT_DECLARE_TYPE()

public:
  virtual KtGfxVertexShader* getVertexShader() const = 0;
  virtual KtGfxVertexLayout* getVertexLayout() const = 0;
};

class KtGfxMappedVertexBuffer : public KtGfxObject {
  KT_DECLARE_TYPE()

public:
  // Where to write; valid until the unmap.
  virtual void* getData() const = 0;
};

class KtGfxMappedIndexBuffer : public KtGfxObject {
  KT_DECLARE_TYPE()

public:
  virtual void* getData() const = 0;
};

#undef KT_GFX_KIND

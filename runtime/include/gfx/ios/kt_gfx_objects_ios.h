// The OpenGL ES classes of the graphics object family: each keeps a copy of its description and
// the GL names it owns; the device creates, binds and releases them.
#pragma once

#include "gfx/kt_gfx.h"

#include <GLES3/gl3.h>

#include <cstdint>

class VyrView;

class KtGfxBackBufferIOS : public KtGfxBackBuffer {
  KT_DECLARE_TYPE()

public:
  int32_t getWidth() const override { return width; }
  int32_t getHeight() const override { return height; }

  int32_t width = 0;
  int32_t height = 0;
  GLuint renderbuffer = 0;  // the view's colour renderbuffer
  VyrView* view = nullptr;
};

class KtGfxTexture2DIOS : public KtGfxTexture2D {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxTexture2DDesc desc;
  GLuint texture = 0;
};

class KtGfxRenderTarget2DIOS : public KtGfxRenderTarget2D {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxRenderTarget2DDesc desc;
  GLuint texture = 0;
  GLuint framebuffer = 0;  // the one its render-target setup made
};

// Kinds this device creates without GL storage.
class KtGfxRenderTarget3DIOS : public KtGfxRenderTarget3D {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxRenderTarget3DDesc desc;
};

class KtGfxRenderTargetDepthIOS : public KtGfxRenderTargetDepth {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxRenderTargetDepthDesc desc;
};

class KtGfxDepthStencilTargetIOS : public KtGfxDepthStencilTarget {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxDepthStencilTargetDesc desc;
  GLuint renderbuffer = 0;
};

class KtGfxRenderTargetSetupIOS : public KtGfxRenderTargetSetup {
  KT_DECLARE_TYPE()

public:
  GLuint framebuffer = 0;  // 0 for size-only setups
  int32_t width = 0;
  int32_t height = 0;
};

class KtGfxVertexBufferIOS : public KtGfxVertexBuffer {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxVertexBufferDesc desc;
  GLuint buffer = 0;
};

class KtGfxIndexBufferIOS : public KtGfxIndexBuffer {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxIndexBufferDesc desc;
  GLuint buffer = 0;
};

// A compiled stage; the device links programs from pairs of them.
class KtGfxVertexShaderIOS : public KtGfxVertexShader {
  KT_DECLARE_TYPE()

public:
  int32_t findConstant(const char*) const override { return -1; }
  int32_t findTexture(const char* name) const override { return findSampler(name); }
  int32_t findSampler(const char*) const override { return -1; }

  GLuint shader = 0;
  uint32_t attributes = 0;  // bit n: the source names the attribute bound to location n
  uint32_t references = 1;
};

class KtGfxPixelShaderIOS : public KtGfxPixelShader {
  KT_DECLARE_TYPE()

public:
  int32_t findConstant(const char*) const override { return -1; }
  int32_t findTexture(const char* name) const override { return findSampler(name); }
  int32_t findSampler(const char*) const override { return -1; }

  GLuint shader = 0;
  uint32_t references = 1;
};

class KtGfxVertexLayoutIOS : public KtGfxVertexLayout {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxElements = 16;
  const KtGfxVertexElement* getElement(uint32_t index) const override {
    return index < count ? &elements[index] : nullptr;
  }
  uint32_t getElementCount() const override { return count; }

  KtGfxVertexElement elements[kMaxElements];
  uint32_t count = 0;
};

struct KtGfxBoundAttribute {
  GLuint location = 0;
  GLint components = 0;
  GLenum type = 0;
  GLboolean normalised = GL_FALSE;
  uint32_t offset = 0;
};

class KtGfxBoundVertexShaderIOS : public KtGfxBoundVertexShader {
  KT_DECLARE_TYPE()

public:
  KtGfxVertexShader* getVertexShader() const override { return vertexShader; }
  KtGfxVertexLayout* getVertexLayout() const override { return layout; }

  KtGfxVertexShaderIOS* vertexShader = nullptr;
  KtGfxVertexLayoutIOS* layout = nullptr;
  KtGfxBoundAttribute attributes[KtGfxVertexLayoutIOS::kMaxElements];
  uint32_t attributeCount = 0;
  uint32_t stride = 0;
  uint32_t mask = 0;  // bit n: location n used
};

class KtGfxSamplerStateIOS : public KtGfxSamplerState {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxSamplerDesc desc;
};

// States are shared between equal descriptions and counted.
class KtGfxRasteriserStateIOS : public KtGfxRasteriserState {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  uint32_t references = 1;
  KtGfxRasteriserDesc desc;
};

class KtGfxBlendStateIOS : public KtGfxBlendState {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxBlendDesc desc;
  uint32_t references = 1;
  GLenum source = GL_ONE;
  GLenum destination = GL_ZERO;
  GLenum alphaSource = GL_ONE;
  GLenum alphaDestination = GL_ZERO;
  bool blendEnable = false;
  bool separateAlpha = false;
  GLenum operation = GL_FUNC_ADD;
  GLenum alphaOperation = GL_FUNC_ADD;
  GLboolean writes[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
};

class KtGfxDepthStencilStateIOS : public KtGfxDepthStencilState {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  struct Face {
    GLenum fail = GL_KEEP;
    GLenum depthFail = GL_KEEP;
    GLenum pass = GL_KEEP;
    GLenum function = GL_ALWAYS;
  };
  KtGfxDepthStencilDesc desc;
  uint32_t references = 1;
  bool depthTest = true;
  bool depthWrite = true;
  GLenum depthFunction = GL_LEQUAL;
  bool stencilTest = false;
  GLuint stencilWrite = 0;  // 0 or 1
  Face front;
  Face back;
};

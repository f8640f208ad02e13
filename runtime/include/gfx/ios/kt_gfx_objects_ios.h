// The OpenGL ES classes of the graphics object family: each keeps a copy of its description and
// the GL names it owns; the device creates, binds and releases them.
#pragma once

#include "gfx/kt_gfx.h"

#include <GLES3/gl31.h>

#include <cstdint>

class KtIAllocPool;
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

class KtGlCalls;

class KtGfxTexture2DIOS : public KtGfxTexture2D {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxTexture2DDesc desc;
  GLuint texture = 0;  // 0: unsupported format or no data
  uint32_t byteSize = 0;  // of the levels uploaded
};

class KtGfxTextureCubeIOS : public KtGfxTextureCube {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxTextureCubeDesc desc;
  GLuint texture = 0;
  uint32_t byteSize = 0;
};

class KtGfxRenderTarget2DIOS : public KtGfxRenderTarget2D {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  // Re-specifies level 0 at the new size; the same size makes no GL call. Answers 0.
  [[nodiscard]] KtErrorCode resize(uint32_t width, uint32_t height);

  KtGfxRenderTarget2DDesc desc;
  GLuint texture = 0;
  GLuint framebuffer = 0;  // the one its render-target setup made
  GLint internalFormat = GL_RGBA;
  GLenum type = GL_UNSIGNED_BYTE;
  KtGlCalls* gl = nullptr;
};

class KtGfxRenderTargetCubeIOS : public KtGfxRenderTargetCube {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxRenderTargetCubeDesc desc;
  GLuint texture = 0;
};

// A kind this device creates without GL storage.
class KtGfxRenderTarget3DIOS : public KtGfxRenderTarget3D {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  KtGfxRenderTarget3DDesc desc;
};

// A sampled depth texture (shadow maps), or only a record for other formats and sizes.
class KtGfxRenderTargetDepthIOS : public KtGfxRenderTargetDepth {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  // Re-specifies the texture at the new size; the same size, or no storage, makes no GL call.
  // Answers 0.
  [[nodiscard]] KtErrorCode resize(uint32_t width, uint32_t height);

  KtGfxRenderTargetDepthDesc desc;
  GLuint texture = 0;  // 0: a depth format or size this device keeps no storage for
  GLint internalFormat = GL_DEPTH_COMPONENT;
  GLenum type = GL_UNSIGNED_SHORT;
  KtGlCalls* gl = nullptr;
};

class KtGfxDepthStencilTargetIOS : public KtGfxDepthStencilTarget {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  // The same size makes no GL call; the renderbuffer stays bound after a resize. Answers 0.
  [[nodiscard]] KtErrorCode resize(uint32_t width, uint32_t height);

  KtGfxDepthStencilTargetDesc desc;
  GLuint renderbuffer = 0;
  KtGlCalls* gl = nullptr;
};

// Multisample colour, always 8-bit; single-sampled where the context has no multisampling.
class KtGfxMSAARenderTargetIOS : public KtGfxMSAARenderTarget {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  [[nodiscard]] KtErrorCode resize(uint32_t width, uint32_t height);

  KtGfxMSAARenderTargetDesc desc;
  GLuint renderbuffer = 0;
  GLuint framebuffer = 0;  // the one its multisample setup made
  bool multisample = false;
  KtGlCalls* gl = nullptr;
};

class KtGfxMSAADepthStencilTargetIOS : public KtGfxMSAADepthStencilTarget {
  KT_DECLARE_TYPE()

public:
  const void* getDesc() const override { return &desc; }
  [[nodiscard]] KtErrorCode resize(uint32_t width, uint32_t height);

  KtGfxMSAADepthStencilTargetDesc desc;
  GLuint renderbuffer = 0;
  bool multisample = false;
  KtGlCalls* gl = nullptr;
};

class KtGfxRenderTargetSetupIOS : public KtGfxRenderTargetSetup {
  KT_DECLARE_TYPE()

public:
  // Points the setup's framebuffer at a (new) back buffer and depth target; nothing without one.
  void attachBackBuffer(KtGfxBackBuffer* backBuffer, KtGfxObject* depth);

  GLuint framebuffer = 0;  // 0 for size-only setups
  uint8_t flagA = 1;
  uint32_t word = 0;
  uint8_t flagB = 0;
  int32_t width = 0;
  int32_t height = 0;
  KtGlCalls* gl = nullptr;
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

class KtGfxConstantBlockIOS;

// One active uniform of a shader's program, linked to the constant-block entry of its name.
struct KtGfxUniformIOS {
  GLint location = -1;
  KtGfxConstantBlockIOS* block = nullptr;
  uint32_t entry = 0;
  uint32_t offset = 0;  // registers before the entry in its block
  int32_t unit = -1;    // samplers only
  GLenum type = 0;
  GLint arraySize = 0;
  char name[32] = {};
};

// What vertex and pixel shaders share: a separable program, its uniforms and its sharing key.
struct KtGfxShaderProgramIOS {
  GLuint program = 0;
  uint32_t uniformCount = 0;
  KtGfxUniformIOS* uniforms = nullptr;
  uint32_t references = 1;
  uint32_t key = 0;                // djb2 of the source
  char* source = nullptr;          // the text the key came from: equal keys share only on equal text
  uint32_t appliedGeneration = 0;  // of the device's constants, last pushed
  uint32_t samplersSet = 0;        // bit j: sampler uniform j already told its unit

  int32_t findConstant(const char* name, bool skipSamplers) const;
  int32_t findSampler(const char* name) const;
};

class KtGfxVertexShaderIOS : public KtGfxVertexShader {
  KT_DECLARE_TYPE()

public:
  int32_t findConstant(const char* name) const override { return shader.findConstant(name, false); }
  int32_t findTexture(const char* name) const override { return findSampler(name); }
  int32_t findSampler(const char* name) const override;

  KtGfxShaderProgramIOS shader;
};

class KtGfxPixelShaderIOS : public KtGfxPixelShader {
  KT_DECLARE_TYPE()

public:
  int32_t findConstant(const char* name) const override { return shader.findConstant(name, true); }
  int32_t findTexture(const char* name) const override { return findSampler(name); }
  int32_t findSampler(const char* name) const override { return shader.findSampler(name); }

  KtGfxShaderProgramIOS shader;
};

// A named table of 16-byte registers with a zeroed shadow copy that shaders take their values from.
class KtGfxConstantBlockIOS {
public:
  KtIAllocPool* allocator = nullptr;
  KtGfxConstantEntry* entries = nullptr;  // names copied
  uint32_t entryCount = 0;
  uint8_t* shadow = nullptr;  // registers x 16 bytes, 16-aligned
  uint32_t registers = 0;
  int32_t slot = -1;
};

class KtGfxVSConstantBlockIOS : public KtGfxVSConstantBlock {
  KT_DECLARE_TYPE()

public:
  const KtGfxConstantEntry* getEntry(uint32_t index) const override {
    return index < block.entryCount ? &block.entries[index] : nullptr;
  }
  uint32_t getEntryCount() const override { return block.entryCount; }
  int32_t getSlot() const override { return block.slot; }
  uint32_t getRegisterCount() const override { return block.registers; }

  KtGfxConstantBlockIOS block;
};

class KtGfxPSConstantBlockIOS : public KtGfxPSConstantBlock {
  KT_DECLARE_TYPE()

public:
  const KtGfxConstantEntry* getEntry(uint32_t index) const override {
    return index < block.entryCount ? &block.entries[index] : nullptr;
  }
  uint32_t getEntryCount() const override { return block.entryCount; }
  int32_t getSlot() const override { return block.slot; }
  uint32_t getRegisterCount() const override { return block.registers; }

  KtGfxConstantBlockIOS block;
};

class KtGfxVertexLayoutIOS : public KtGfxVertexLayout {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxElements = 16;
  static constexpr uint32_t kMaxStride = 2048;  // the least GL_MAX_VERTEX_ATTRIB_STRIDE of ES 3.1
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

// A write-only mapping handed out from the device's pool of eight per kind.
class KtGfxMappedVertexBufferIOS : public KtGfxMappedVertexBuffer {
  KT_DECLARE_TYPE()

public:
  void* getData() const override { return data; }
  KtGfxVertexBufferIOS* buffer = nullptr;
  void* data = nullptr;
};

class KtGfxMappedIndexBufferIOS : public KtGfxMappedIndexBuffer {
  KT_DECLARE_TYPE()

public:
  void* getData() const override { return data; }
  KtGfxIndexBufferIOS* buffer = nullptr;
  void* data = nullptr;
};

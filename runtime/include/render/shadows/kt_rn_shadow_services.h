// What the shadow system needs of the renderer besides the pipeline: shaders from the shader
// library, device objects from descriptions, the shader-parameter system and full-screen passes.
// The renderer gives its own; tests give a recording fake.
#pragma once

#include <cstdint>

struct KtRenderTarget;
struct KtRenderTargetSet;

class KtRnShadowServices {
public:
  enum ObjectKind : uint32_t { kSampler, kRenderState, kQuad, kInputLayout, kVertexBinding, kConstantBlock };
  // One full-screen draw of a pre-filter sub-pass.
  struct QuadPass {
    KtRenderTargetSet* destination;
    void* shader;
    void* vertexBinding;
    void* inputLayout;
    void* sampler;
    int32_t inputParameter;     // "s_input"
    int32_t inputDimParameter;  // "s_inputDim"
    const KtRenderTarget* source;
    uint32_t width;
    uint32_t height;
    float inputDim[4];  // source width, height, 1/width, 1/height
  };
  // One full-screen draw reading several targets and constants: the shadow mask.
  struct FullScreenPass {
    static constexpr uint32_t kMaxTextures = 5;
    static constexpr uint32_t kMaxConstants = 18;
    struct Texture {
      int32_t unit;  // the pixel stage's sampler unit
      const KtRenderTarget* target;
    };
    struct Constant {
      int32_t index;  // the stage's register
      bool vertex;
      const float* values;
      uint32_t registers;
    };
    KtRenderTargetSet* destination = nullptr;
    void* shader = nullptr;
    Texture textures[kMaxTextures] = {};
    uint32_t textureCount = 0;
    Constant constants[kMaxConstants] = {};
    uint32_t constantCount = 0;
  };

  virtual ~KtRnShadowServices() = default;
  // The shader pair of that name with one more user; null when the library lacks it.
  virtual void* acquireShader(const char* name) = 0;
  virtual void releaseShader(void* shader) = 0;
  // -1 when the shader has no such parameter.
  virtual int32_t findShaderParameter(void* shader, const char* name) = 0;
  // An object made from its description words; null when the device refuses.
  virtual void* createObject(ObjectKind kind, const uint32_t* words, uint32_t count) = 0;
  virtual void destroyObject(ObjectKind kind, void* object) = 0;
  // The shader-parameter system: a symbol of that name exists; bind a sampler to it.
  virtual bool hasParameter(const char* name) = 0;
  virtual void bindSampler(const char* name, void* sampler) = 0;
  virtual void drawQuad(const QuadPass& pass) = 0;
  virtual void drawFullScreen(const FullScreenPass& pass) = 0;
};

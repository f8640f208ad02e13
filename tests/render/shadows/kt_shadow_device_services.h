// Test support: the shadow system's services on a real device. Shaders are the project's own
// GLSL ES files under data/shaders (NAME.fsh with NAME.vsh, or the shadow quad's vertex stage);
// samplers, layouts and states are tokens, since render targets keep their own filtering; the
// quad is a real vertex buffer and drawQuad draws it.
#pragma once

#include "gfx/kt_gfx.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_render_pipeline.h"
#include "render/shadows/kt_rn_shadow_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

inline std::string ktShadowShaderText(const std::string& file) {
  std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/data/shaders/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One shader pair with the position-only layout of its vertex stage.
struct KtShadowTestShader {
  KtShadowTestShader(KtGfx& device, const std::string& vertex, const std::string& pixel, uint32_t floats)
      : device(device) {
    vs = device.createVertexShader(vertex.c_str(), uint32_t(vertex.size()));
    ps = device.createPixelShader(pixel.c_str(), uint32_t(pixel.size()));
    const KtGfxVertexElement element{0, kGfxSemanticPosition, 0, floats == 2 ? kGfxVertexFloat2 : kGfxVertexFloat3, 0, 1};
    layout = vs != nullptr ? device.createVertexLayout(&element, 1, vs) : nullptr;
    bound = layout != nullptr ? device.createBoundVertexShader(vs, layout) : nullptr;
  }
  ~KtShadowTestShader() {
    (void)device.destroyBoundVertexShader(bound);
    (void)device.destroyVertexLayout(layout);
    (void)device.destroyPixelShader(ps);
    (void)device.destroyVertexShader(vs);
  }
  bool ready() const { return vs != nullptr && ps != nullptr && layout != nullptr && bound != nullptr; }
  void bind() {
    ASSERT_EQ(device.setBoundVertexShader(bound), 0);
    ASSERT_EQ(device.setPixelShader(ps), 0);
  }
  // A constant of either stage, set after bind.
  void set(const char* name, const void* values, uint32_t registers) {
    const int32_t v = vs->findConstant(name), p = ps->findConstant(name);
    ASSERT_TRUE(v >= 0 || p >= 0) << name;
    if (v >= 0) {
      ASSERT_EQ(device.setVSConstant(v, values, registers), 0);
    }
    if (p >= 0) {
      ASSERT_EQ(device.setPSConstant(p, values, registers), 0);
    }
  }

  KtGfx& device;
  KtGfxVertexShader* vs = nullptr;
  KtGfxPixelShader* ps = nullptr;
  KtGfxVertexLayout* layout = nullptr;
  KtGfxBoundVertexShader* bound = nullptr;
  int users = 0;
};

class KtShadowDeviceServices final : public KtRnShadowServices {
public:
  explicit KtShadowDeviceServices(KtGfx& device) : m_device(device) {}
  ~KtShadowDeviceServices() override {
    EXPECT_EQ(live, 0) << "every object given back";
    for (auto& [name, shader] : m_shaders) EXPECT_EQ(shader->users, 0) << name;
  }

  void* acquireShader(const char* name) override {
    auto found = m_shaders.find(name);
    if (found == m_shaders.end()) {
      const std::string pixel = ktShadowShaderText(std::string(name) + ".fsh");
      std::string vertex = ktShadowShaderText(std::string(name) + ".vsh");
      if (vertex.empty()) vertex = ktShadowShaderText("shadow_quad.vsh");
      if (pixel.empty()) return nullptr;
      auto made = std::make_unique<KtShadowTestShader>(m_device, vertex, pixel, 2);
      if (!made->ready()) return nullptr;
      found = m_shaders.emplace(name, std::move(made)).first;
    }
    ++found->second->users;
    return found->second.get();
  }
  void releaseShader(void* shader) override { --static_cast<KtShadowTestShader*>(shader)->users; }
  // Samplers by their unit, constants ("s_inputDim" among them) by their register.
  int32_t findShaderParameter(void* shader, const char* name) override {
    auto* s = static_cast<KtShadowTestShader*>(shader);
    const int32_t unit = s->ps->findSampler(name);
    if (unit >= 0) return unit;
    const int32_t p = s->ps->findConstant(name);
    return p >= 0 ? p : s->vs->findConstant(name);
  }
  void* createObject(ObjectKind kind, const uint32_t* words, uint32_t count) override {
    if (kind == kQuad) {
      KtGfxVertexBufferDesc desc;
      desc.byteSize = count * 4;
      KtGfxInitialData data;
      data.data = words;
      m_quad = m_device.createVertexBuffer(&desc, &data);
      if (m_quad != nullptr) ++live;
      return m_quad;
    }
    ++live;
    return new int(int(kind));
  }
  void destroyObject(ObjectKind kind, void* object) override {
    --live;
    if (kind != kQuad) {
      delete static_cast<int*>(object);
      return;
    }
    (void)m_device.destroyVertexBuffer(static_cast<KtGfxVertexBuffer*>(object));
    if (object == m_quad) m_quad = nullptr;
  }
  bool hasParameter(const char* name) override { return parameters.count(name) != 0; }
  void bindSampler(const char*, void*) override {}
  // The destination set and its size for the viewport, the shader and the quad: what both kinds
  // of pass start with.
  void beginQuad(void* shaderObject, const KtRenderTargetSet* destination) {
    ASSERT_NE(m_quad, nullptr);
    ASSERT_NE(destination->setup, nullptr);
    const KtRenderTarget* into = destination->colour[0];
    ASSERT_EQ(m_device.setRenderTargetSetup(destination->setup, 1), 0);
    ASSERT_EQ(m_device.setViewport(0, 0, int32_t(into->width), int32_t(into->height)), 0);
    static_cast<KtShadowTestShader*>(shaderObject)->bind();
    ASSERT_EQ(m_device.setVertexBuffer(0, m_quad, 8, 0), 0);
  }
  // The destination set's size for the viewport: the copy writes a quarter-size intermediate.
  void drawQuad(const QuadPass& pass) override {
    ASSERT_NO_FATAL_FAILURE(beginQuad(pass.shader, pass.destination));
    ASSERT_GE(pass.inputParameter, 0);
    ASSERT_EQ(m_device.setPSRenderTarget2D(pass.inputParameter, static_cast<KtGfxRenderTarget2D*>(pass.source->object)),
              0);
    ASSERT_GE(pass.inputDimParameter, 0);
    ASSERT_EQ(m_device.setPSConstant(pass.inputDimParameter, pass.inputDim, 1), 0);
    ASSERT_EQ(m_device.draw(0, 2), 0);
    ++quads;
  }
  // Each texture on its unit (depth textures as depth), each constant into its stage.
  void drawFullScreen(const FullScreenPass& pass) override {
    ASSERT_NO_FATAL_FAILURE(beginQuad(pass.shader, pass.destination));
    for (uint32_t i = 0; i < pass.textureCount; ++i) {
      const FullScreenPass::Texture& t = pass.textures[i];
      ASSERT_GE(t.unit, 0);
      ASSERT_NE(t.target, nullptr);
      if (t.target->kind == KtRenderTarget::kDepthTexture) {
        ASSERT_EQ(m_device.setPSRenderTargetDepth(t.unit, static_cast<KtGfxRenderTargetDepth*>(t.target->object)), 0);
      } else {
        ASSERT_EQ(m_device.setPSRenderTarget2D(t.unit, static_cast<KtGfxRenderTarget2D*>(t.target->object)), 0);
      }
    }
    for (uint32_t i = 0; i < pass.constantCount; ++i) {
      const FullScreenPass::Constant& c = pass.constants[i];
      if (c.index < 0) continue;
      if (c.vertex) {
        ASSERT_EQ(m_device.setVSConstant(c.index, c.values, c.registers), 0);
      } else {
        ASSERT_EQ(m_device.setPSConstant(c.index, c.values, c.registers), 0);
      }
    }
    ASSERT_EQ(m_device.draw(0, 2), 0);
    ++fullScreens;
  }

  std::set<std::string> parameters;
  int live = 0;
  int quads = 0;
  int fullScreens = 0;

private:
  KtGfx& m_device;
  std::map<std::string, std::unique_ptr<KtShadowTestShader>> m_shaders;
  KtGfxVertexBuffer* m_quad = nullptr;
};

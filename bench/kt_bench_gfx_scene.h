// The synthetic scene of the device benchmarks: 2,000 small indexed draws with the state changes
// of a material-sorted frame (shaders every 500 draws, blend states every 100, textures every 4),
// on one shared Mesa display.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_objects_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "platform/host/kt_egl_gl_host.h"
#include "platform/host/kt_gl_context.h"
#include "platform/ios/vyr_view.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace kt_bench {

inline constexpr int kDraws = 2000;
inline constexpr int kTextures = 16;
inline constexpr int kShaders = 4;

inline const char* const kVertex =
    "attribute vec2 a_position;\nattribute vec4 a_colour;\nattribute vec2 a_texCoord0;\n"
    "varying vec4 v_colour;\nvarying vec2 v_uv;\n"
    "void main() { v_colour = a_colour; v_uv = a_texCoord0; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
// Every pixel stage reads both varyings: separable stages must match exactly.
inline const char* const kPixel[kShaders] = {
    "precision mediump float;\nvarying vec4 v_colour;\nvarying vec2 v_uv;\nuniform sampler2D s_diffuse;\n"
    "void main() { gl_FragColor = v_colour * texture2D(s_diffuse, v_uv); }\n",
    "precision mediump float;\nvarying vec4 v_colour;\nvarying vec2 v_uv;\n"
    "void main() { gl_FragColor = v_colour + vec4(v_uv, 0.0, 0.0) * 0.001; }\n",
    "precision mediump float;\nvarying vec4 v_colour;\nvarying vec2 v_uv;\n"
    "void main() { gl_FragColor = vec4(v_uv, 0.0, 1.0) * v_colour; }\n",
    "precision mediump float;\nvarying vec4 v_colour;\nvarying vec2 v_uv;\n"
    "void main() { gl_FragColor = v_colour.bgra + vec4(v_uv, 0.0, 0.0) * 0.001; }\n",
};

struct Vertex {
  float x, y;
  uint8_t colour[4];
  float u, v;
};

// One display for the process: closing it unloads Mesa's driver with its compiler caches.
inline KtEglGlHost& sharedHost() {
  static KtEglGlHost* host = new KtEglGlHost;
  return *host;
}

// Everything one frame binds, made once.
struct Scene {
  explicit Scene(bool shadowing) : host(sharedHost()) {
    if (KtGlContext::create(host, context) != 0) return;
    view = std::make_unique<VyrView>(host, 256, 256);
    if (view->layoutSubviews() != 0) return;
    shell = std::make_unique<KtGfxViewShell>(view.get(), context->apiVersion());
    device = KtGfxIOS::create(&KtMemorySystem::getDefault(), *shell, KtGlCalls::real());
    if (device == nullptr) return;
    device->setStateShadowing(shadowing);
    build();
  }
  ~Scene() {
    if (device != nullptr) {
      for (KtGfxTexture2D* t : textures) (void)device->destroyTexture2D(t);
      for (KtGfxBlendState* b : blends) (void)device->destroyBlendState(b);
      for (KtGfxRasteriserState* r : rasterisers) (void)device->destroyRasteriserState(r);
      for (KtGfxDepthStencilState* d : depths) (void)device->destroyDepthStencilState(d);
      for (KtGfxPixelShader* p : pixels) (void)device->destroyPixelShader(p);
      (void)device->destroyBoundVertexShader(bound);
      (void)device->destroyVertexLayout(layout);
      (void)device->destroyVertexShader(vertex);
      (void)device->destroyVertexBuffer(vb);
      (void)device->destroyIndexBuffer(ib);
      (void)device->destroyRenderTargetSetup(screen);
      (void)KtGfxIOS::destroy(device);
    }
    view.reset();
    delete context;
  }

  void build() {
    std::vector<uint8_t> pixelsBgra(16 * 16 * 4, 200);
    KtGfxTexture2DDesc tex;
    tex.width = tex.height = 16;
    tex.levelCount = 1;
    tex.format = kGfxFormatBGRA8;
    KtGfxInitialData data;
    data.data = pixelsBgra.data();
    // Each texture its own grey: a frame that binds the wrong one reads back differently.
    for (int i = 0; i < kTextures; ++i) {
      std::fill(pixelsBgra.begin(), pixelsBgra.end(), static_cast<uint8_t>(200 - 8 * i));
      textures.push_back(device->createTexture2D(&tex, &data));
    }
    for (int i = 0; i < 3; ++i) {
      KtGfxBlendDesc blend;
      blend.blendEnable = i > 0;
      blend.source = i == 2 ? kGfxBlendOne : kGfxBlendSrcAlpha;
      blend.destination = kGfxBlendInvSrcAlpha;
      blends.push_back(device->createBlendState(&blend));
    }
    for (uint32_t cull : {kGfxCullNone, kGfxCullBack}) {
      KtGfxRasteriserDesc r;
      r.cullMode = cull;
      rasterisers.push_back(device->createRasteriserState(&r));
    }
    for (uint8_t write : {1, 0}) {
      KtGfxDepthStencilDesc d;
      d.depthWrite = write;
      depths.push_back(device->createDepthStencilState(&d));
    }
    vertex = device->createVertexShader(kVertex, static_cast<uint32_t>(strlen(kVertex)));
    for (const char* p : kPixel) pixels.push_back(device->createPixelShader(p, static_cast<uint32_t>(strlen(p))));
    const KtGfxVertexElement elements[] = {{0, kGfxSemanticPosition, 0, kGfxVertexFloat2, 0, 1},
                                           {0, kGfxSemanticColour, 0, kGfxVertexUByte4N, 8, 1},
                                           {0, kGfxSemanticTexCoord, 0, kGfxVertexFloat2, 12, 1}};
    layout = device->createVertexLayout(elements, 3, vertex);
    bound = device->createBoundVertexShader(vertex, layout);
    // Small triangles spread over the target: the frame costs binding more than filling.
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    for (int i = 0; i < 64; ++i) {
      const float x = -1.0f + static_cast<float>(i % 8) * 0.25f;
      const float y = -1.0f + static_cast<float>(i / 8) * 0.25f;
      const auto base = static_cast<uint16_t>(vertices.size());
      vertices.push_back({x, y, {255, 255, 255, 255}, 0.0f, 0.0f});
      vertices.push_back({x + 0.1f, y, {255, 0, 0, 255}, 1.0f, 0.0f});
      vertices.push_back({x, y + 0.1f, {0, 255, 0, 255}, 0.0f, 1.0f});
      indices.insert(indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
    }
    KtGfxVertexBufferDesc vbDesc;
    vbDesc.byteSize = static_cast<uint32_t>(vertices.size() * sizeof(Vertex));
    data.data = vertices.data();
    vb = device->createVertexBuffer(&vbDesc, &data);
    KtGfxIndexBufferDesc ibDesc;
    ibDesc.byteSize = static_cast<uint32_t>(indices.size() * sizeof(uint16_t));
    ibDesc.indexFormat = kGfxIndex16;
    data.data = indices.data();
    ib = device->createIndexBuffer(&ibDesc, &data);
    KtGfxBackBufferSetupDesc setup;
    setup.backBuffer = device->getBackBuffer(0);
    screen = device->createBackBufferSetup(&setup);
  }

  bool ready() const {
    return device != nullptr && screen != nullptr && bound != nullptr && vb != nullptr && ib != nullptr;
  }

  // Sorted by shader, then blend, then texture: shaders change every 500 draws, blend states
  // every 100, textures every 4; the caller re-sends the buffers and states of each draw, as a
  // renderer walking its draw list does.
  void frame() {
    const uint32_t black = ktGfxPackColour(0, 0, 0, 255);
    (void)device->setRenderTargetSetup(screen, 1);
    (void)device->clear(kGfxClearColour | kGfxClearDepth, &black, 1.0f, 0);
    for (int i = 0; i < kDraws; ++i) {
      const uint32_t colour = 0;
      (void)device->setBlendState(blends[(i / 100) % blends.size()], &colour);
      (void)device->setRasteriserState(rasterisers[(i / 250) % rasterisers.size()]);
      (void)device->setDepthStencilState(depths[(i / 1000) % depths.size()], 0);
      (void)device->setBoundVertexShader(bound);
      (void)device->setPixelShader(pixels[(i / 500) % kShaders]);
      (void)device->setPSTexture2D(0, textures[(i / 4) % kTextures]);
      (void)device->setVertexBuffer(0, vb, sizeof(Vertex), 0);
      (void)device->setIndexBuffer(ib);
      (void)device->drawIndexed(static_cast<uint32_t>((i % 64) * 3), 1, 0);
    }
    (void)device->present();
    glFinish();
  }

  KtEglGlHost& host;
  KtGlContext* context = nullptr;
  std::unique_ptr<VyrView> view;
  std::unique_ptr<KtGfxViewShell> shell;
  KtGfxIOS* device = nullptr;
  KtGfxRenderTargetSetup* screen = nullptr;
  std::vector<KtGfxTexture2D*> textures;
  std::vector<KtGfxBlendState*> blends;
  std::vector<KtGfxRasteriserState*> rasterisers;
  std::vector<KtGfxDepthStencilState*> depths;
  std::vector<KtGfxPixelShader*> pixels;
  KtGfxVertexShader* vertex = nullptr;
  KtGfxVertexLayout* layout = nullptr;
  KtGfxBoundVertexShader* bound = nullptr;
  KtGfxVertexBuffer* vb = nullptr;
  KtGfxIndexBuffer* ib = nullptr;
};

// The start of a plain GL frame: the target over a full viewport, no scissor or stencil test,
// colour and depth written, cleared to opaque black. Answers the calls it issued.
inline uint32_t glClearFrame(GLuint framebuffer, GLsizei width, GLsizei height) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);  // a frame may end with depth writes off, and the clear needs them
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return 9;
}

// A vertex buffer laid out as a bound vertex shader reads it, and an index buffer. Answers the
// calls it issued.
inline uint32_t glBindStream(GLuint vb, GLuint ib, const std::vector<KtGfxBoundAttribute>& attributes, GLsizei stride) {
  glBindBuffer(GL_ARRAY_BUFFER, vb);
  for (const KtGfxBoundAttribute& a : attributes) {
    glEnableVertexAttribArray(a.location);
    glVertexAttribPointer(a.location, a.components, a.type, a.normalised, stride,
                          reinterpret_cast<const void*>(uintptr_t(a.offset)));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
  return 2 + 2 * uint32_t(attributes.size());
}

} // namespace kt_bench

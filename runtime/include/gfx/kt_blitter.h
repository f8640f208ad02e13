// Batches of screen-space quads, plain or textured, drawn on top of the frame: the debug text and
// pages queue here and the renderer flushes once per render frame.
#pragma once

#include "base/core/kt_error.h"

#include <cstdint>

class KtGfx;
class KtGfxContext;
class KtGfxVertexShader;
class KtGfxPixelShader;
class KtGfxBoundVertexShader;
class KtGfxVertexLayout;
class KtGfxVertexBuffer;
class KtGfxIndexBuffer;
class KtGfxMappedVertexBuffer;
class KtGfxSamplerState;
class KtGfxBlendState;
class KtGfxDepthStencilState;
class KtGfxRasteriserState;
class KtGfxTexture2D;
class KtIAllocPool;

// One quad: corners in normalised screen coordinates (0 to 1, origin bottom left; z unused),
// texture coordinates and colours (each channel 0 to 1), corner by corner.
struct KtBlitQuad {
  float position[4][3];
  float texCoord[4][2];
  float colour[4][4];
};

// What one corner becomes in the vertex buffer (16 bytes).
struct KtBlitVertex {
  int16_t x, y;        // normalised
  uint8_t colour[4];   // red, green, blue, alpha
  float u, v;
};
static_assert(sizeof(KtBlitVertex) == 16);

class KtBlitter {
public:
  // 16-bit indices address at most this many quads.
  static constexpr uint32_t kMaxQuads = 16384;

  // Capacity is maxTexBlits + maxUntexBlits quads, clamped to kMaxQuads; maxTexSwaps runs.
  // isReady tells whether every device object was made.
  KtBlitter(KtIAllocPool* allocator, KtGfx* device, uint32_t maxTexBlits, uint32_t maxUntexBlits,
            uint32_t maxTexSwaps);
  ~KtBlitter();
  KtBlitter(const KtBlitter&) = delete;
  KtBlitter& operator=(const KtBlitter&) = delete;

  // The four vertices of a quad: positions clamped to 0-1 as 16-bit normalised, colours as bytes.
  static void writeQuad(const KtBlitQuad& quad, KtBlitVertex* out);

  bool isReady() const { return m_ready; }
  uint32_t capacity() const { return m_capacity; }
  uint32_t queuedQuads() const { return m_queued; }
  // The vertex buffer this frame's quads go to (0 or 1).
  uint32_t currentBuffer() const { return m_currentBuffer; }

  // Texture (null: plain) of the quads that follow. 12 when every run is used and the current
  // one holds quads; quads are then refused until the next flush.
  [[nodiscard]] KtErrorCode setTexture(KtGfxTexture2D* texture);
  // 12 when the batch would overflow or the runs are exhausted, 14 when the buffer cannot be
  // mapped; nothing of the call is queued then.
  [[nodiscard]] KtErrorCode addQuads(const KtBlitQuad* quads, uint32_t count);
  // Draws the batch, one indexed draw per run, and starts the next frame in the other buffer.
  [[nodiscard]] KtErrorCode flush(KtGfxContext* context);

private:
  struct Run {
    KtGfxTexture2D* texture;
    uint32_t quads;
  };

  bool createShaders();
  bool createBuffers();
  bool createStates();
  void drawRuns(KtGfxContext* context);

  KtIAllocPool* m_allocator;
  KtGfx* m_device;
  KtGfxVertexLayout* m_layout = nullptr;
  KtGfxVertexShader* m_plainVertex = nullptr;
  KtGfxPixelShader* m_plainPixel = nullptr;
  KtGfxBoundVertexShader* m_plainBound = nullptr;
  KtGfxVertexShader* m_texturedVertex = nullptr;
  KtGfxPixelShader* m_texturedPixel = nullptr;
  KtGfxBoundVertexShader* m_texturedBound = nullptr;
  KtGfxVertexBuffer* m_vertexBuffers[2] = {};
  KtGfxIndexBuffer* m_indexBuffer = nullptr;
  KtGfxMappedVertexBuffer* m_mapping = nullptr;
  uint32_t m_currentBuffer = 0;
  uint32_t m_capacity = 0;
  uint32_t m_queued = 0;
  KtGfxSamplerState* m_sampler = nullptr;
  KtGfxBlendState* m_blend = nullptr;
  KtGfxDepthStencilState* m_depthStencil = nullptr;
  KtGfxRasteriserState* m_rasteriser = nullptr;
  int32_t m_textureUnit = -1;
  int32_t m_samplerUnit = -1;
  Run* m_runs = nullptr;
  uint32_t m_runLimit = 0;
  uint32_t m_currentRun = 0;
  // Set when setTexture found every run used: quads wait for the next flush.
  bool m_runsExhausted = false;
  bool m_ready = false;
};

// What the shadow scheduler reads of the renderer: the lights a view sees and the frame record.
#pragma once

#include <cstdint>

struct KtFrustum;
struct KtMatrix4;

// One visible light as the renderer's query gives it.
struct KtRnVisibleLight {
  const void* key = nullptr;  // the light's identity from frame to frame
  float position[3] = {};
  float direction[3] = {0.0f, -1.0f, 0.0f};
  float range = 0.0f;
  float halfCone = 0.0f;  // radians
  uint32_t* flags = nullptr;  // bit 8 shadowed, bits 9 to 15 the shadow slot
};

// The lights a view's frustum holds (at most max).
class KtRnShadowLightSource {
public:
  static constexpr uint32_t kMaxLights = 1024;
  virtual ~KtRnShadowLightSource() = default;
  virtual uint32_t queryVisibleLights(KtRnVisibleLight* out, uint32_t max, const KtFrustum& frustum,
                                      const KtMatrix4& viewProjection, uint32_t layerMask, uint32_t flags) = 0;
};

// The renderer's frame record the shadow fits read.
struct KtRnFrameInfo {
  uint8_t bytes[4] = {};  // byte 1 bit 0: the cascades fit their cameras
  float direction[4] = {0.0f, 1.0f, 0.0f, 0.0f};  // towards the light: negated, the light's direction
  bool cascadesOn() const { return (bytes[1] & 1) != 0; }
};

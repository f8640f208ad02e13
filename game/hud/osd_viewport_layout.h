// The HUD's view of one engine viewport: its camera, projection and place on the 1280 by 720
// canvas, rebuilt each frame, with the operations that project world points through it, fade
// markers by depth and screen position, and place UI elements at projected points.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"

#include <cstdint>

class KtUIElementBase;
struct KtUICamera;
class KtUINodeBase;
class KtViewportManagerModule;
struct KtCameraLens;
struct KtViewport;

// The eight limits a marker fades between (cone radii on the screen, depths in metres, scales).
struct OsdMarkerLimits {
  float coneRadiusMax = 0.0f;
  float coneRadiusMin = 0.0f;
  float farDepthMax = 0.0f;
  float farDepthMin = 0.0f;
  float nearDepthMax = 0.0f;
  float nearDepthMin = 0.0f;
  float scaleNearLimit = 0.0f;
  float scaleFarLimit = 0.0f;
};

class OsdViewportLayout {
public:
  static constexpr float kCanvasWidth = 1280.0f;
  static constexpr float kCanvasHeight = 720.0f;

  void setViewportIndex(int32_t index) { viewportIndex = index; }
  void clearViewport() { viewportIndex = -1; }
  // From the viewport manager's viewport of the index; invalid (the rest kept) when the index is
  // outside its viewports or there is no manager.
  void update(KtViewportManagerModule* viewports);
  // The same from one viewport record; null makes the layout invalid.
  void updateFrom(KtViewport* viewport);

  // True with the camera-to-point distance when the point is at least minDepth in front of the
  // camera and within maxDistance; false with distance 0 otherwise.
  bool getVisibleDistance(const KtMatrix4& world, float& distance, float minDepth, float maxDistance) const;
  // The opacity of a marker at the projected point and distance; writes its scale and its distance
  // from the screen centre. Equal limits of a pair act as a step at that limit.
  static float computeMarkerFade(const KtVector4& projected, float distance, const OsdMarkerLimits& limits,
                                 float& scale, float& centreDistance);
  // Normalised device coordinates of the world matrix's translation, and (unless mode is 1) the
  // screen angle of its up axis. False, outputs untouched, when the layout is invalid or the point
  // is not in front of the camera's projection plane (clip w not above 0).
  bool projectPoint(const KtMatrix4& world, int32_t mode, KtVector4& out, float& angle) const;
  // The projection of a and the screen angle from it towards b's.
  bool projectPair(const KtMatrix4& a, const KtMatrix4& b, KtVector4& out, float& angle) const;
  // The override matrix that moves an element with that layout matrix to the projected point,
  // turned by angle and scaled; aspect is the display's width over height.
  void buildPlacement(const KtMatrix4& elementLayout, const KtVector4& projected, float angle, float scale,
                      float aspect, bool mirror, KtMatrix4& out) const;
  // The same for a UI element (display 0's layout, the UI's display aspect); mirror 1 follows the
  // race's mirror mode.
  void buildPlacementMatrix(const KtUIElementBase* element, const KtVector4& projected, float angle, float scale,
                            KtMatrix4& out, int32_t mirror) const;
  // The node's display-0 element's position as fractions of the screen (a 3D element through the
  // UI camera); nothing without the element, or without the camera for a 3D one.
  static void getNormalisedScreenPosition(const KtUINodeBase* node, const KtUICamera* camera, KtVector4& out);
  // What takes a point of the UI's layout space (centred on the screen, where its orthographic
  // camera looks) to the canvas, whose origin is at the bottom left: add it.
  static KtVector4 layoutToCanvas();
  // The layout-space point under a normalised screen point (x from the left, y from the top) on
  // a display of that aspect: the canvas is 16:9 and stays centred, wider displays see past it.
  static KtVector4 screenPointToLayout(float x, float y, float aspect);

  bool valid = false;
  int32_t viewportIndex = -1;
  const KtViewport* viewport = nullptr;
  float rect[4] = {};
  KtMatrix4 cameraWorld;
  KtMatrix4 view;
  KtMatrix4 projection;
  KtMatrix4 viewProjection;
  const KtCameraLens* lens = nullptr;
  float canvasWidth = kCanvasWidth;
  float canvasHeight = kCanvasHeight;
  float canvasHalfWidth = kCanvasWidth * 0.5f;
  float canvasHalfHeight = kCanvasHeight * 0.5f;
  float canvasOffsetX = 0.0f;
  float canvasOffsetY = 0.0f;
  float aspectFactor = 1.0f;  // the viewport's aspect over 16:9
  bool raceMirrored = false;  // the race's mirror mode, written by the HUD manager

private:
  bool clipPoint(const KtVector4& point, KtVector4& out) const;
};

// The jamming overlay's level: rises towards 1 while the watched interference flag is up and
// falls back to 0 once it is down.
class OsdInterferenceFade {
public:
  void update(const uint8_t* flags, float dt);
  float level = 0.0f;
  float rate = 0.0f;
  uint8_t flagIndex = 255;
};

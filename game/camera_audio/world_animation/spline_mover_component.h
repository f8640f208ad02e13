// A mover that moves its object along the knots of a spline asset (an XML document), turning
// it to face its way when asked and firing an event at knots that carry an event number.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/math/kt_vector4.h"
#include "camera_audio/world_animation/mover_base_class.h"

#include <cstdint>

class KtIXmlReader;
class KtXmlAsset;

struct SplineMoverKnot {
  KtVector4 position;  // the file's (x, z, -y): its z-up turned into the game's y-up
  uint8_t hasEvent = 0;
  char eventName[8] = {};  // "event%02d" of an event number 1 to 16
};

class SplineMoverComponent : public MoverBaseClass {
  KT_DECLARE_TYPE()

public:
  // A document may hold no more knots than this; the rest are dropped with a log line.
  static constexpr uint32_t kMaxKnots = 4096;

  SplineMoverComponent(MoverManagerSystem* owner, KtIAllocPool* pool);
  ~SplineMoverComponent() override;

  // The base's; the knots of the "Spline" asset; "AnimationTime" (87 when missing),
  // "Interpolation", "Orientate", "OffsetVector". Needs no nodes.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // The base's; the offset turned into the world by the object's rotation.
  KtErrorCode activate() override;
  float segmentDuration(uint32_t index) const override;
  void update(float raceTime) override;

  // Reads the knots of a spline document (VYRAsset / ResourceData / Spline / Knot...) into out
  // (the caller rewinds the stream; the reader starts over); closed from the "closed" attribute, a copy of the first
  // knot appended to close a loop unless closeLoop is false. 0 for a document without the path
  // (no knots), 86 and the knots read so far for a broken one, 12 when a knot cannot be stored.
  static KtErrorCode readKnots(KtIXmlReader& reader, KtVector<SplineMoverKnot>& out, uint8_t& closed, bool closeLoop = true);
  // The path's point at the current position (the start's translation without knots).
  KtVector4 pointAt(float at) const;
  // The knots from a list (tests and tools); segmentCount follows.
  KtErrorCode setKnots(const SplineMoverKnot* list, uint32_t count, bool isClosed);

  KtVector4 OffsetVector;
  KtVector4 previousPoint;
  uint64_t splineAssetId = 0;
  char Interpolation[16] = "linear";
  float AnimationTime = 0.0f;
  KtVector<SplineMoverKnot> knots;
  KtXmlAsset* asset = nullptr;
  uint8_t closed = 0;
  uint8_t loaded = 0;
  uint8_t Orientate = 1;

private:
  void fireKnotEvents();
  void orientate(KtMatrix4& working, const KtVector4& point) const;
};

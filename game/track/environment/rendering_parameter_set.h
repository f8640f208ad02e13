// Rendering parameter sets: named groups of look settings kept as game-value collection
// instances, shared by every rendering property naming the same (collection, instance) and
// counted by references. A set holds handles only; values are read when they are evaluated.
#pragma once

#include <cstdint>

class KtIAllocPool;
class TrackSpaceSystem;
struct GameValueEntry;

struct RenderingParameterSet {
  static constexpr uint32_t kNameSize = 32;

  KtIAllocPool* allocator = nullptr;
  int32_t references = 0;
  char collection[kNameSize] = {};
  char instance[kNameSize] = {};
  uint32_t kind = 0;  // Property_Rendering::Set
};

// One set kind: its group name, field names, and the child collection whose "4p" and "2p"
// instances override variants 1 and 2 (kinds without variants have one).
template <uint32_t Kind, uint32_t FieldCount, uint32_t VariantCount>
struct RenderingSetOf : RenderingParameterSet {
  static constexpr uint32_t kKind = Kind;
  static constexpr uint32_t kFieldCount = FieldCount;
  static constexpr uint32_t kVariantCount = VariantCount;
  // Null when the instance lacks the field.
  const GameValueEntry* fields[VariantCount][FieldCount] = {};
  const GameValueEntry* field(uint32_t index, uint32_t variant = 0) const {
    return index < FieldCount && variant < VariantCount ? fields[variant][index] : nullptr;
  }
};

struct RenderingLightingSet : RenderingSetOf<0, 23, 1> {
  enum Field : uint32_t {
    kShadowColour, kMidColour, kColour, kIndirectColour, kShadowScale, kMidScale, kScale, kIndirectScale, kMidPoint,
    kProjDirX, kProjDirY, kProjDirZ, kProjRot, kProjTexScale, kProjIntensity, kProjTexOffsetX, kProjTexOffsetY,
    kLight1X, kLight1Y, kLight1Z, kLight2X, kLight2Y, kLight2Z
  };
  static RenderingLightingSet* acquire(TrackSpaceSystem* registry, const char* collection, const char* group,
                                       const char* instance, KtIAllocPool* allocator);
  static RenderingLightingSet* release(TrackSpaceSystem* registry, RenderingLightingSet* set);
};

struct RenderingAtmosphericsSet : RenderingSetOf<1, 17, 3> {
  enum Field : uint32_t {
    kStartLow, kEndLow, kStartSimple, kEndSimple, kColourSimple, kLowAltitude, kStartHigh, kEndHigh, kHighAltitude,
    kColourStart, kColourEnd, kCentredColour, kSunColour, kOppositeColour, kCentredScale, kSunScale, kOppositeScale
  };
  static RenderingAtmosphericsSet* acquire(TrackSpaceSystem* registry, const char* collection, const char* group,
                                           const char* instance, KtIAllocPool* allocator);
  static RenderingAtmosphericsSet* release(TrackSpaceSystem* registry, RenderingAtmosphericsSet* set);
};

struct RenderingSkySet : RenderingSetOf<2, 27, 3> {
  enum Field : uint32_t {
    kRainCloudVisibility, kBackgroundColour, kUpperColour, kHazeSunColour, kHazeOppColour, kBackgroundScale,
    kUpperScale, kHazeSunScale, kHazeOppScale, kHazeElevation, kSunElevation, kSunSpotAngle, kUpperColourAngle,
    kHazeMin, kHazeMax, kFogMin, kFogMax, kSunSize, kSunColour, kSunColourScale, kSunSpotMidPoint,
    kSunSpotCentre, kSunSpotCentreScale, kSunSpotMid, kSunSpotMidScale, kSunSpotOut, kSunSpotOutScale
  };
  static RenderingSkySet* acquire(TrackSpaceSystem* registry, const char* collection, const char* group,
                                  const char* instance, KtIAllocPool* allocator);
  static RenderingSkySet* release(TrackSpaceSystem* registry, RenderingSkySet* set);
};

struct RenderingPostProcessSet : RenderingSetOf<3, 14, 1> {
  enum Field : uint32_t {
    kLuminanceStart, kLuminanceEnd, kMiddleGreyMin, kMiddleGreyMax, kEyeAdaption, kRetinaRecovery, kBloomThreshold,
    kNarrowBloomScale, kBroadBloomScale, kVignetteSunColour, kVignetteOppositeColour, kColourStripeIndex,
    kBroadBloomThreshold, kBroadBloomRamp
  };
  static RenderingPostProcessSet* acquire(TrackSpaceSystem* registry, const char* collection, const char* group,
                                          const char* instance, KtIAllocPool* allocator);
  static RenderingPostProcessSet* release(TrackSpaceSystem* registry, RenderingPostProcessSet* set);
};

struct RenderingMiscSet : RenderingSetOf<4, 12, 1> {
  enum Field : uint32_t {
    kWaterColourDark, kWaterBackgroundColour, kWaterStripeColour, kWaterBackgroundScale, kWaterStripeScale,
    kReflBottom, kReflMid, kReflTop, kReflBottomScale, kReflMidScale, kReflTopScale, kReflMidPoint
  };
  static RenderingMiscSet* acquire(TrackSpaceSystem* registry, const char* collection, const char* group,
                                   const char* instance, KtIAllocPool* allocator);
  static RenderingMiscSet* release(TrackSpaceSystem* registry, RenderingMiscSet* set);
};

namespace RenderingParameterSets {
// The group name of a kind ("pRenderingLighting" ...), null past the five.
const char* groupName(uint32_t kind);
// acquire / release of the kind's record, for callers that hold sets by kind.
RenderingParameterSet* acquire(uint32_t kind, TrackSpaceSystem* registry, const char* collection, const char* group,
                               const char* instance, KtIAllocPool* allocator);
RenderingParameterSet* release(TrackSpaceSystem* registry, RenderingParameterSet* set);
// Frees a set whatever its count (the registry's lists going away).
void destroy(RenderingParameterSet* set);
} // namespace RenderingParameterSets

// What a tyre meets on each physics material: the 160-byte block every material carries for
// the car simulation, read from the material's "MECHANICS" element.
#pragma once

#include <cstdint>

class KtIXmlTreeNode;

// The force-feedback surface kinds, in the order "ffb_surface" names them.
enum class KtFfbSurface : uint32_t {
  kTarmac, kRumbleStrip, kConcrete, kRock, kGravel, kMud, kSand, kGrass, kWater, kCobblestone, kMetal, kDefault
};

struct KtSurfaceMechanics {
  float grip;
  float waterDepth;
  float lsCsFull;
  float lsCsNo;
  float lsSsNo;
  float lsSsFull;
  float lsAmp;
  float lsWavelen;
  uint8_t bumpsTimeBased;
  float bumpsWavelength;
  float bumpsMagnitude;
  float bumpsRealProportion;  // 0..1
  float bumpsProportionCarDependent;
  float depth;
  float minimumSpeedForSlowdown;
  float speedForMaximumSlowdown;
  float slowdown;
  float cameraFactor;
  float roughness;
  char name[64];
  float hardness;
  float heat;
  float wear;
  uint8_t dirtBuildUp;
  uint32_t ffbSurface;  // KtFfbSurface

  static constexpr uint32_t kBlockSize = 160;

  // The material library's read callback. The block is zero-filled by the library before it
  // runs, so the six ls values absent from the element start at 0.
  static void read(void* block, const KtIXmlTreeNode* material);

  float getGrip() const { return grip; }
  float getSlowdown() const { return slowdown; }
  float getRoughness() const { return roughness; }
  float getWear() const { return wear; }
  bool getDirtBuildUp() const { return dirtBuildUp != 0; }
  float getBumpsRealProportion() const { return bumpsRealProportion; }
};
static_assert(sizeof(KtSurfaceMechanics) <= KtSurfaceMechanics::kBlockSize);

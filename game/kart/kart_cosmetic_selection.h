// A kart's cosmetic choices resolved once at its initialise: the skid-mark type its tyres leave,
// its horn's sound id and the chosen item's name with its name id.
#pragma once

#include <cstdint>

class CosmeticTable;
class Kart;
class SkidMarksRenderer;

class KartCosmeticSelection {
public:
  static constexpr uint32_t kDefaultHorn = 0x983dca15u;

  KartCosmeticSelection() = default;
  // From the kart's entrant: table entries by its three indices (out of range: the default
  // entry). Without a kart or entrant the skid type stays 0 and the horn the default; a null
  // skid-mark renderer finds no type (-1).
  void initialise(const Kart* kart, const CosmeticTable& table, const SkidMarksRenderer* skidMarks);

  int32_t skidTypeIndex = 0;   // -1 when the tyre's name is no skid-mark type
  uint32_t hornSoundId = 0;    // the sound kit's id of the horn's name
  const char* itemName = nullptr;
  uint64_t itemNameHash = 0;
};

// Drivers, karts, their liveries, power-ups, skid marks and screen post-process definitions.
// Fields are game-value handles (never null); nothing is resolved against other tables at
// load: liveries and store packs are looked up when asked.
#pragma once

#include "framework/database/database.h"

#include <cstdint>

class DriverInfoDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  // The driver kinds of "Type"; an unknown, empty or missing text is kind 2.
  static constexpr int32_t kTypeDefault = 0;
  static constexpr int32_t kTypeFallback = 2;
  static constexpr int32_t kTypeOwnName = 4;  // named by its own "LocalisationName"
  // The currency kind of a driver without a store pack.
  static constexpr int32_t kNoPackCurrency = 3;

  DriverInfoDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  // The kind for a "Type" text.
  static int32_t typeOf(const char* text);
  // Type 4: its own "LocalisationName". Others: its livery's wild female key for variant 1,
  // else its wild key; "" when the livery is not in the database.
  const char* getNameKey(int32_t variant) const;
  // The pack's row in the store catalogue (-1 when not listed), 0 without a pack.
  int32_t getShopPackRow() const;
  // The currency kind of the pack for the lead player, 3 without a pack.
  int32_t getShopPackCurrencyKind() const;
  // The price of the pack for the lead player, 0 without a pack.
  float getShopPackPrice() const;
  // The pack row's "priceTier"; without a pack the tier of row 0.
  int32_t getShopPackPriceTier() const;

  const GameValueEntry* LocalisationName;
  const GameValueEntry* LocalisationDesc;
  const GameValueEntry* Team;
  int32_t Type;
  const GameValueEntry* DriverLivery;
  const GameValueEntry* KartLivery;
  const GameValueEntry* EnergySlots;
  const GameValueEntry* Country;
  const GameValueEntry* ShopPack;
  const GameValueEntry* hiddenFromShop;
  const GameValueEntry* facebookPicUrl;

private:
  bool hasShopPack() const;
};

class DriverLiveryDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  DriverLiveryDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  // "LocalisationTitle", or "LocalisationNameFemale" when the livery asks for female texts and
  // the lead player's driver is female.
  const char* getLocalisationTitle() const;
  // "LocalisationDesc", or "LocalisationDescFemale" likewise.
  const char* getLocalisationDesc() const;

  const GameValueEntry* IsCustom;
  const GameValueEntry* IsLegendary;
  const GameValueEntry* IsDefault;
  const GameValueEntry* LinkedKartLivery;
  const GameValueEntry* LegendaryLink;
  const GameValueEntry* HelmetMaterialURI;
  const GameValueEntry* HelmetAddonAssetURI;
  const GameValueEntry* MaleBodyMaterialURI;
  const GameValueEntry* FemaleBodyMaterialURI;
  const GameValueEntry* NeckMaterialURI;
  const GameValueEntry* RequiresFemaleLocalisation;
  const GameValueEntry* LocalisationTitle;
  const GameValueEntry* LocalisationDesc;
  const GameValueEntry* LocalisationNameFemale;
  const GameValueEntry* LocalisationDescFemale;
  const GameValueEntry* UiTexture;
  KtDynamicString wildFemaleKey;  // "<LocalisationNameFemale>_wild"
  KtDynamicString wildKey;        // "<LocalisationTitle>_wild"
  uint32_t EffectKey;             // "EffectKey" in any C base, 0 when empty
};

class KartInfoDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  KartInfoDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  const GameValueEntry* LocalisationName;
  const GameValueEntry* IsCustom;
};

class KartLiveryDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  KartLiveryDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  // "LocalisationName", or "LocalisationNameFemale" for a female lead driver when asked for.
  const char* getLocalisationName() const;
  const char* getLocalisationDesc() const;

  const GameValueEntry* IsCustom;
  const GameValueEntry* IsLegendary;
  const GameValueEntry* IsDefault;
  const GameValueEntry* LinkedDriverLivery;
  const GameValueEntry* LegendaryLink;
  const GameValueEntry* AssetURI;
  const GameValueEntry* MaterialURI;
  const GameValueEntry* WheelMaterialURI;
  const GameValueEntry* MirroredAssetURI;
  const GameValueEntry* RequiresFemaleLocalisation;
  const GameValueEntry* LocalisationName;
  const GameValueEntry* LocalisationDesc;
  const GameValueEntry* LocalisationNameFemale;
  const GameValueEntry* LocalisationDescFemale;
  const GameValueEntry* UiTexture;
  uint32_t EffectKey;
};

class PowerupDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  PowerupDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  const GameValueEntry* LocalisationString;
  const GameValueEntry* LocalisationDesc;
  const GameValueEntry* LocalisationUpsell;
  const GameValueEntry* UiTexture;
  const GameValueEntry* UiTextureHeld;
  const GameValueEntry* TutorialTexture;
  const GameValueEntry* OverrideId;
  const GameValueEntry* OverrideIdHeld;
  const GameValueEntry* validForList;
  const GameValueEntry* listPosition;
};

class SkidmarksDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
  SkidmarksDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  const GameValueEntry* material_vaid;  // the skid-mark material's asset identifier
};

// The field names of a post-process definition, in the order of its handles (exact texts).
#define PP_DEFINITION_FIELDS(X)                                                                             \
  X("Duration") X("Trigger it")                                                                             \
  X("Tone mapping.Enabled") X("Tone mapping.Luminance Start") X("Tone mapping.Luminance End")               \
  X("Tone mapping.Middle Grey Min") X("Tone mapping.Middle Grey Max") X("Tone mapping.Eye Adaption")        \
  X("Tone mapping.Retina Recovery") X("Tone mapping.Bloom Threshold") X("Tone mapping.Narrow Bloom Scale")  \
  X("Tone mapping.Broad Bloom Scale")                                                                       \
  X("Vignette.Enabled") X("Vignette.Colour") X("Vignette.Start Fade timeline")                              \
  X("Vignette.End Fade timeline") X("Vignette.Start Fade Max") X("Vignette.Start Fade Min")                 \
  X("Vignette.End Fade Max") X("Vignette.End Fade Min") X("Vignette.Intensity timeline")                    \
  X("Warp.Enabled") X("Warp.WarpIn Strength") X("Warp.WarpOut Strength") X("Warp.Warp timeline")            \
  X("Warp.Start Fade") X("Warp.End Fade")                                                                   \
  X("Ripple.Enabled") X("Ripple.Start Fade") X("Ripple.End Fade") X("Ripple.Frequency") X("Ripple.Speed")   \
  X("Ripple.Distortion") X("Ripple.Intensity") X("Ripple.Brightness")                                       \
  X("RadialBlur.Enabled") X("RadialBlur.Blur step timeline") X("RadialBlur.Blur step Max")                  \
  X("RadialBlur.Blur stepMin") X("RadialBlur.Blur Start Fade timeline")                                     \
  X("RadialBlur.Blur End Fade timeline") X("RadialBlur.Blur Start Fade Max")                                \
  X("RadialBlur.Blur Start Fade Min") X("RadialBlur.Blur End Fade Max") X("RadialBlur.Blur End Fade Min")   \
  X("RadialBlur.Blur Intensity timeline")

class PPDefinitionDatabaseEntry : public DatabaseEntry {
  KT_DECLARE_TYPE()

public:
#define PP_DEFINITION_COUNT(Name) +1
  static constexpr uint32_t kFieldCount = 0 PP_DEFINITION_FIELDS(PP_DEFINITION_COUNT);
#undef PP_DEFINITION_COUNT

  PPDefinitionDatabaseEntry(KtIAllocPool* pool, const GameValueCollection& view);

  static const char* fieldName(uint32_t index);
  // The handle of one field by its exact name; the shared empty entry for an unknown name.
  const GameValueEntry* getField(const char* name) const;

  const GameValueEntry* fields[kFieldCount];
};

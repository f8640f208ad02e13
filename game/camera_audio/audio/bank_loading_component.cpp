// A world's extra sound banks, handed to the audio system as the world is built.
#include "camera_audio/audio/bank_loading_component.h"

#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/audio/audio_game_system.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

#include <cstdio>

// Reads up to five optional bank names and their levels from the object's properties into packed
// arrays, then registers the component with the audio system. Destruction withdraws the
// registration before the base class takes over, so the audio system is not left holding a pointer
// to a freed component.
KT_DEFINE_TYPE(BankLoadingComponent, "BankLoading", &KtGameComponent::s_typeInfo);

KtErrorCode BankLoadingComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  bankCount = 0;
  for (uint32_t i = 0; i < kMaxBanks; ++i) {
    char property[24];
    std::snprintf(property, sizeof(property), "bankToLoad_%u", i);
    char name[kNameSize] = {};
    // Skipped names leave no gap: with only bankToLoad_0 and bankToLoad_3 set, they land in
    // entries 0 and 1 and bankCount ends at 2.
    if (!KtRenderPropertyReader::readText(ctx.sources, property, name, sizeof(name)) || name[0] == '\0') continue;
    std::snprintf(bankNames[bankCount], kNameSize, "%s", name);
    // The level is looked up by property number i but stored at bankCount, which keeps it paired
    // with its name.
    std::snprintf(property, sizeof(property), "requiredLevel_%u", i);
    int32_t level = 0;
    requiredLevels[bankCount] = KtRenderPropertyReader::readInt(ctx.sources, property, level) ? level : 0;
    ++bankCount;
  }
  if (audio != nullptr) audio->setBankLoadingComponent(this);
  return 0;
}

KtErrorCode BankLoadingComponent::destroy(KtGameObjectDefinitions& defs) {
  // The base frees the component: the audio system forgets it first.
  if (audio != nullptr) audio->clearBankLoadingComponent(this);
  return KtGameComponent::destroy(defs);
}

BankLoadingComponentFactory::BankLoadingComponentFactory(AudioGameSystem* audio)
    : KtGameComponentFactory(BankLoadingComponent::s_typeInfo), audio(audio) {}

KtGameComponent* BankLoadingComponentFactory::createComponent() { return ktPoolNew<BankLoadingComponent>(owner, audio); }

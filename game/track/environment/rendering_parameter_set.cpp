// Finding, sharing and releasing rendering parameter sets.
#include "track/environment/rendering_parameter_set.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "gamevalues/game_value_collection.h"
#include "track/track_space_system.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds the five kinds of rendering parameter set on demand, shares them through one list per
// kind kept by the track space system, and frees a listed set when its last reference is released.
// Acquiring searches the kind's list first; only a miss opens the game-value collection, resolves
// field handles and lists the new set with a count of one. The per-class acquire and release
// functions, and those choosing a class from a runtime kind, lead into the same two templates. The
// tables are indexed by kind or Field value, so their order matters.
const char* const kGroups[] = {"pRenderingLighting", "pRenderingAtmospherics", "pRenderingSky",
                               "pRenderingPostProcess", "pRenderingMisc"};

// Entry i is the name looked up for Field value i, so names and enum must be reordered together:
// "ProjLightDirX" sits at index 9, which is kProjDirX. The asserts below compare counts only and
// cannot notice two swapped names.
const char* const kLightingFields[] = {
    "lightShadowColour", "lightMidColour", "lightColour", "lightIndirectColour", "lightShadowScale", "lightMidScale",
    "lightScale", "lightIndirectScale", "lightMidPoint", "ProjLightDirX", "ProjLightDirY", "ProjLightDirZ",
    "ProjLightRot", "ProjTexScale", "ProjLightIntensity", "ProjTexOffsetX", "ProjTexOffsetY", "Light1PosX",
    "Light1PosY", "Light1PosZ", "Light2PosX", "Light2PosY", "Light2PosZ"};
const char* const kAtmosphericsFields[] = {
    "Fog Start Low", "Fog End Low", "Fog Start Simple", "Fog End Simple", "Fog Colour Simple", "Low Altitude",
    "Fog Start High", "Fog End High", "High Altitude", "Colour Start", "Colour End", "Centered Colour",
    "Under Sun Colour", "Opposite Sun Colour", "Centered Colour Scale", "Under Sun Colour Scale",
    "Opposite Sun Colour Scale"};
const char* const kSkyFields[] = {
    "rainCloudVisibility", "Background Colour", "Upper Colour", "Haze Sun Colour", "Haze Opp Colour",
    "Background Colour Scale", "Upper Colour Scale", "Haze Sun Colour Scale", "Haze Opp Colour Scale",
    "Haze Elevation Angle", "Sun Elevation Angle", "Sun Spot Angle", "Upper Colour Angle", "Haze Min", "Haze Max",
    "Fog Min", "Fog Max", "Sun Size", "Sun Colour", "Sun Colour Scale", "Sun Spot Colour Mid Point",
    "Sun Spot Colour Center", "Sun Spot Colour Center Scale", "Sun Spot Colour Mid", "Sun Spot Colour Mid Scale",
    "Sun Spot Colour Out", "Sun Spot Colour Out Scale"};
const char* const kPostProcessFields[] = {
    "Luminance Start", "Luminance End", "Middle Grey Min", "Middle Grey Max", "Eye Adaption", "Retina Recovery",
    "Bloom Threshold", "Narrow Bloom Scale", "Broad Bloom Scale", "Vignette Sun Colour", "Vignette Opposite Colour",
    "Colour stripe Index", "broadBloomThreshold", "broadBloomRamp"};
const char* const kMiscFields[] = {
    "waterColourDark", "Water Backgr Colour", "Water Stripe Colour", "Water Backgr Colour Scale",
    "Water Stripe Colour Scale", "Refl Colour Bottom", "Refl Colour Mid", "Refl Colour Top",
    "Refl Colour Bottom Scale", "Refl Colour Mid Scale", "Refl Colour Top Scale", "Refl Colour MidPoint"};

struct KindTable {
  const char* const* names;
  const char* overrideChild;  // null for kinds without variants
  int32_t keepField;          // a field the overrides never replace, -1 for none
};
// Rows are picked with Set::kKind and must stay in kind order, 0 to 4. The atmospherics row keeps
// kColourSimple, so "Fog Colour Simple" comes from the base instance in all three variants.
const KindTable kKinds[] = {{kLightingFields, nullptr, -1},
                            {kAtmosphericsFields, "oRA", RenderingAtmosphericsSet::kColourSimple},
                            {kSkyFields, "oRS", -1},
                            {kPostProcessFields, nullptr, -1},
                            {kMiscFields, nullptr, -1}};
// fillHandles walks each name table up to kFieldCount, so a table shorter than its enum would be
// read past its end. The array sizes come from the initialisers, which lets these lines catch a
// name added or dropped on one side.
static_assert(sizeof(kLightingFields) / sizeof(char*) == RenderingLightingSet::kFieldCount);
static_assert(sizeof(kAtmosphericsFields) / sizeof(char*) == RenderingAtmosphericsSet::kFieldCount);
static_assert(sizeof(kSkyFields) / sizeof(char*) == RenderingSkySet::kFieldCount);
static_assert(sizeof(kPostProcessFields) / sizeof(char*) == RenderingPostProcessSet::kFieldCount);
static_assert(sizeof(kMiscFields) / sizeof(char*) == RenderingMiscSet::kFieldCount);

// Fills row 0 from the instance itself, copies it to the other variants, then lays the override
// instances on top. A field missing from an override therefore falls back to the base handle, and
// stays null only if the base lacks it too.
template <class Set>
void fillHandles(Set& set, GameValueCollection& instance) {
  const KindTable& table = kKinds[Set::kKind];
  for (uint32_t i = 0; i < Set::kFieldCount; ++i) set.fields[0][i] = instance.findField(table.names[i]);
  for (uint32_t v = 1; v < Set::kVariantCount; ++v)
    for (uint32_t i = 0; i < Set::kFieldCount; ++i) set.fields[v][i] = set.fields[0][i];
  // Leaving here is a complete result: every variant already equals the base row.
  if (table.overrideChild == nullptr || !instance.hasChildCollection(table.overrideChild)) return;
  GameValueCollection child = GameValueCollection::initChild(instance, table.overrideChild);
  static const char* const kVariantNames[] = {"4p", "2p"};
  // Variant 1 reads "4p" and variant 2 reads "2p". The extra v < 3 keeps v - 1 inside the
  // two-entry name array whatever variant count a set declares.
  for (uint32_t v = 1; v < Set::kVariantCount && v < 3; ++v) {
    uint8_t found = 0;
    GameValueCollection variant = child.findInstanceByName(kVariantNames[v - 1], &found);
    if (found == 0) continue;
    for (uint32_t i = 0; i < Set::kFieldCount; ++i) {
      if (static_cast<int32_t>(i) == table.keepField) continue;
      // Only a field that is found replaces the base handle. If a "4p" instance holds just "Fog
      // End Low", fields[1][1] changes and the other sixteen atmospherics handles stay as copied.
      if (const GameValueEntry* entry = variant.findField(table.names[i])) set.fields[v][i] = entry;
    }
  }
}

// Returns a shared set with its count raised or a new one counted once; each success is to be
// paired with one release. Null means a missing registry, list or instance name, an overlong path,
// a collection or instance that was not found, or no memory.
template <class Set>
Set* acquireSet(TrackSpaceSystem* registry, const char* collection, const char* group, const char* instance,
                KtIAllocPool* allocator) {
  KtVector<RenderingParameterSet*>* list = registry != nullptr ? registry->getRenderingSets(Set::kKind) : nullptr;
  if (list == nullptr || instance == nullptr) return nullptr;
  // The defaults go in before the search, so passing null and passing "track_space" find the same
  // set.
  if (collection == nullptr) collection = "track_space";
  if (group == nullptr) group = kGroups[Set::kKind];
  // Sets are told apart by collection and instance, compared exactly.
  for (RenderingParameterSet* set : *list) {
    // The group takes no part in the match, and on a hit the caller's group and allocator go
    // unused: the set keeps what it was created with.
    if (std::strcmp(set->collection, collection) != 0 || std::strcmp(set->instance, instance) != 0) continue;
    ++set->references;
    return static_cast<Set*>(set);
  }
  char path[128];
  // snprintf returns the length it wanted to write, so 128 or more means the path was cut. Failing
  // here avoids opening a collection under a shortened name; 127 characters still fit.
  if (std::snprintf(path, sizeof(path), "%s.%s", collection, group) >= static_cast<int>(sizeof(path))) return nullptr;
  GameValueCollection view(registry->getGameValues(), path, group);
  if (!view.isValid() || registry->getGameValues() == nullptr) return nullptr;
  uint8_t found = 0;
  GameValueCollection named = view.findInstanceByName(instance, &found);
  if (found == 0) return nullptr;
  if (allocator == nullptr) allocator = registry->getTrackSpaceHeap();
  Set* set = ktPoolNew<Set>(allocator);
  if (set == nullptr) {
    KtLog::outputArgs("TRACK", "rendering set %s.%s: no memory\n", path, instance);
    return nullptr;
  }
  // Remembered because releaseSet and destroy must hand the memory back to the pool it came from.
  set->allocator = allocator;
  set->kind = Set::kKind;
  std::snprintf(set->collection, sizeof(set->collection), "%s", collection);
  std::snprintf(set->instance, sizeof(set->instance), "%s", instance);
  set->references = 1;
  fillHandles(*set, named);
  // Unlisted when the list cannot grow: then never shared and never freed by release.
  if (list->append(set) != 0) KtLog::outputArgs("TRACK", "rendering set %s.%s: left unlisted\n", path, instance);
  return set;
}

// Drops one reference and returns null if the set was listed, even while others still hold it,
// since the caller's own claim is gone. A set that is not in the list comes back unchanged with
// its count untouched.
template <class Set>
Set* releaseSet(TrackSpaceSystem* registry, Set* set) {
  KtVector<RenderingParameterSet*>* list = registry != nullptr ? registry->getRenderingSets(Set::kKind) : nullptr;
  if (list == nullptr || set == nullptr) return set;
  for (uint32_t i = 0; i < list->count(); ++i) {
    if ((*list)[i] != set) continue;
    // After two acquires the count is 2: the first release leaves 1 and the set stays listed, the
    // second reaches 0 and frees it. The list entry goes before the memory, so the list never
    // holds a dangling pointer.
    if (--set->references <= 0) {
      list->remove(i);
      ktPoolDelete(set->allocator, set);
    }
    return nullptr;
  }
  return set;
}

} // namespace

// Defines the static members each set class declares, by forwarding to the templates. A new set
// class needs its own expansion below, or its acquire and release stay undefined at link time.
#define RENDERING_SET_OPERATIONS(Set)                                                                               \
  Set* Set::acquire(TrackSpaceSystem* registry, const char* collection, const char* group, const char* instance,    \
                    KtIAllocPool* allocator) {                                                                      \
    return acquireSet<Set>(registry, collection, group, instance, allocator);                                       \
  }                                                                                                                 \
  Set* Set::release(TrackSpaceSystem* registry, Set* set) { return releaseSet<Set>(registry, set); }
RENDERING_SET_OPERATIONS(RenderingLightingSet)
RENDERING_SET_OPERATIONS(RenderingAtmosphericsSet)
RENDERING_SET_OPERATIONS(RenderingSkySet)
RENDERING_SET_OPERATIONS(RenderingPostProcessSet)
RENDERING_SET_OPERATIONS(RenderingMiscSet)
#undef RENDERING_SET_OPERATIONS

const char* RenderingParameterSets::groupName(uint32_t kind) { return kind < 5 ? kGroups[kind] : nullptr; }

// Turns a runtime kind into the matching class; a kind of 5 or more gives null.
RenderingParameterSet* RenderingParameterSets::acquire(uint32_t kind, TrackSpaceSystem* registry,
                                                       const char* collection, const char* group,
                                                       const char* instance, KtIAllocPool* allocator) {
  switch (kind) {
    case 0: return RenderingLightingSet::acquire(registry, collection, group, instance, allocator);
    case 1: return RenderingAtmosphericsSet::acquire(registry, collection, group, instance, allocator);
    case 2: return RenderingSkySet::acquire(registry, collection, group, instance, allocator);
    case 3: return RenderingPostProcessSet::acquire(registry, collection, group, instance, allocator);
    case 4: return RenderingMiscSet::acquire(registry, collection, group, instance, allocator);
    default: return nullptr;
  }
}

// The downcast trusts set->kind, which acquireSet writes from the class it builds. An unknown kind
// returns the set unreleased.
RenderingParameterSet* RenderingParameterSets::release(TrackSpaceSystem* registry, RenderingParameterSet* set) {
  if (set == nullptr) return nullptr;
  switch (set->kind) {
    case 0: return RenderingLightingSet::release(registry, static_cast<RenderingLightingSet*>(set));
    case 1: return RenderingAtmosphericsSet::release(registry, static_cast<RenderingAtmosphericsSet*>(set));
    case 2: return RenderingSkySet::release(registry, static_cast<RenderingSkySet*>(set));
    case 3: return RenderingPostProcessSet::release(registry, static_cast<RenderingPostProcessSet*>(set));
    case 4: return RenderingMiscSet::release(registry, static_cast<RenderingMiscSet*>(set));
    default: return set;
  }
}

// Ignores the reference count and leaves the registry's list alone, so the caller must discard the
// list entry itself. The cast to the concrete class matters because the base struct has no virtual
// destructor to find the real type.
void RenderingParameterSets::destroy(RenderingParameterSet* set) {
  if (set == nullptr) return;
  switch (set->kind) {
    case 0: ktPoolDelete(set->allocator, static_cast<RenderingLightingSet*>(set)); break;
    case 1: ktPoolDelete(set->allocator, static_cast<RenderingAtmosphericsSet*>(set)); break;
    case 2: ktPoolDelete(set->allocator, static_cast<RenderingSkySet*>(set)); break;
    case 3: ktPoolDelete(set->allocator, static_cast<RenderingPostProcessSet*>(set)); break;
    case 4: ktPoolDelete(set->allocator, static_cast<RenderingMiscSet*>(set)); break;
    default: break;
  }
}

// Lookups over the model resources.
#include "render/kt_rn_model_resource.h"

#include <cstring>

KT_DEFINE_TYPE(KtRnModelResource, "KtRnModelResource", &KtRnResource::s_typeInfo);

// Packs the fields into three 32-bit words, cutting each to its width without a report. Two fields
// straddle words: sphereIndex 100 puts 36 in the top six bits of word1 and 1 in the low bits of
// word2, and parameterSize 200 puts 8 in word2 and 3 in word3.
KtRnModelEntry KtRnModelEntry::pack(const KtRnModelDraw* draws, const Fields& f) {
  KtRnModelEntry e{draws, 0, 0, 0};
  e.word1 = (f.drawCount & 0xffu) | (f.lod & 0xffu) << 8 | (f.meshGroup & 0x3ffu) << 16 | (f.sphereIndex & 0x3fu) << 26;
  e.word2 = (f.sphereIndex >> 6 & 0x3fu) | (f.parameterOffset & 0xffffu) << 6 | (f.parameterSize & 0x3fu) << 26;
  e.word3 = (f.parameterSize >> 6 & 3u) | (f.instanceModelSlot & 0x3ffu) << 2 | (f.skinningSlot & 0x3ffu) << 12 |
            (f.probeSlot & 0x3ffu) << 22;
  return e;
}

// Compares at most 28 characters, so longer names that agree that far count as equal, and the
// first match wins.
int32_t KtRnModelMeshGroup::findParameter(const char* name) const {
  for (uint32_t i = 0; i < parameterCount; ++i)
    if (std::strncmp(parameters[i].name, name, 28) == 0) return int32_t(i);
  return -1;
}

void KtRnModelMeshGroup::writeGIParameters(uint8_t* block, uint32_t size, const float* lightmap,
                                              const KtRnGIResource* gi, const KtRnGIEntry* entry) const {
  auto write = [&](uint32_t slot, const void* value) {
    // Computed in 64 bits so a large slot cannot wrap; a value that does not fit whole is skipped.
    // Slot 3 needs a block of at least 64 bytes.
    if (uint64_t(slot) * 16 + 16 <= size) std::memcpy(block + uint64_t(slot) * 16, value, 16);
  };
  // The lightmap value goes to every "s_gi_" parameter first, so the entry's own values below can
  // replace it.
  for (uint32_t p = 0; p < parameterCount; ++p)
    if (std::strncmp(parameters[p].name, "s_gi_", 5) == 0) write(parameters[p].slot, lightmap);
  if (gi == nullptr || entry == nullptr) return;
  for (uint32_t j = 0; j < gi->slotCount; ++j) {
    const int32_t first = findParameter(gi->slots[j].first);
    const int32_t second = findParameter(gi->slots[j].second);
    // The pair is stored second value first: for j = 1, first takes values[3] and second takes
    // values[2].
    if (first >= 0) write(parameters[first].slot, entry->values[2 * j + 1]);
    if (second >= 0) write(parameters[second].slot, entry->values[2 * j]);
  }
}

const KtRnModelMeshGroup* KtRnModelResource::meshGroup(uint32_t lod, uint32_t group) const {
  // The LODs of one group lie side by side: with 3 LODs, LOD 1 of group 2 is at 1 + 3 * 2 = 7.
  const uint64_t at = uint64_t(lod) + uint64_t(header.lodCount) * group;
  return meshGroups != nullptr && lod < header.lodCount && at < meshGroupCount ? meshGroups[at] : nullptr;
}

int32_t KtRnModelResource::findShaderParameter(uint32_t lod, uint32_t group, const char* name) const {
  if (lod >= header.lodCount) return -1;
  const KtRnModelLod& l = header.lods[lod];
  for (uint32_t i = 0; i < l.entryCount; ++i) {
    const KtRnModelEntry& e = l.first[i];
    if (e.meshGroup() != group) continue;
    const KtRnModelMeshGroup* mg = meshGroup(lod, group);
    const int32_t p = mg != nullptr ? mg->findParameter(name) : -1;
    // The result counts in 16-byte units from the start of the model's whole parameter block: an
    // entry at byte 96 and a parameter in slot 2 give 6 + 2 = 8. The first entry of the group
    // decides, even when it lacks the parameter.
    return p < 0 ? -1 : int32_t(e.parameterOffset() / 16 + mg->parameters[p].slot);
  }
  return -1;
}

bool KtRnModelResource::anyMeshGroupHas(const char* name) const {
  for (uint32_t i = 0; i < meshGroupCount; ++i)
    if (meshGroups[i] != nullptr && meshGroups[i]->findParameter(name) >= 0) return true;
  return false;
}

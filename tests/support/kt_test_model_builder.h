// Test support: model resources laid out by hand (LOD records, packed entries, draws, technique
// entries, spheres, skin and bone map) for the visibility tests and benchmarks that need chosen
// material keys, technique programs and layer masks without a device; real models from MD
// assets come from tests/render/kt_test_model_resources.h. The builder owns every array.
#pragma once

#include "render/kt_rn_model_resource.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

// Collects a model's description through chained calls and lays it out in build() as flat arrays
// that the returned resource points into. lod() has to come before the first entry(), because
// entries go to the last LOD, while parameters, layers, skin and pose bones may be set at any
// point before build(). The resource and all its pointers refer to members of the builder, so they
// last only as long as the builder does, and another build() rewrites the same resource.
class KtTestModelBuilder {
public:
  struct Draw {
    uint16_t materialKey = 0;
    uint32_t flagLayerMask = 0;
    std::vector<KtRnTechniqueEntry> techniques;  // layer mask and technique bit; streams are filled in
  };
  struct Parameter {
    std::string name;
    uint32_t size;  // 16-byte units
  };

  // One LOD ending at farthest (kept as the running maximum).
  KtTestModelBuilder& lod(float farthest) {
    const float last = m_lods.empty() ? 0.0f : m_lods.back().farthest;
    // Each LOD starts where the one before ended: lod(10) and lod(25) give 0 to 10 and 10 to 25,
    // and a following lod(5) gives the empty range 25 to 25.
    m_lods.push_back({last, farthest > last ? farthest : last, {}});
    return *this;
  }
  // The parameters of a mesh group, the same in every LOD.
  KtTestModelBuilder& parameters(uint32_t meshGroup, std::vector<Parameter> list) {
    if (m_groups.size() <= meshGroup) m_groups.resize(meshGroup + 1);
    m_groups[meshGroup] = std::move(list);
    return *this;
  }
  // An entry of the last LOD.
  KtTestModelBuilder& entry(uint32_t meshGroup, KtBoundingSphere local, std::vector<Draw> draws) {
    // A group used by an entry exists even if parameters() is never called for it, so build() can
    // index the groups by any entry's meshGroup.
    if (m_groups.size() <= meshGroup) m_groups.resize(meshGroup + 1);
    m_lods.back().entries.push_back({meshGroup, local, std::move(draws)});
    return *this;
  }
  KtTestModelBuilder& layers(uint32_t mask) {
    m_layerMask = mask;
    return *this;
  }
  // A skin skeleton of skinBones bind matrices (identity) and the pose's bone map.
  KtTestModelBuilder& skin(uint32_t skinBones, std::vector<int32_t> boneMap) {
    m_bind.assign(skinBones, KtMatrix4{});
    m_boneMap = std::move(boneMap);
    return *this;
  }
  KtTestModelBuilder& poseBones(uint32_t count) {
    m_poseBones = count;
    return *this;
  }

  KtRnModelResource& build() {
    KtRnModelResource& m = m_model;
    const uint32_t lodCount = uint32_t(m_lods.size());
    uint32_t entryCount = 0, drawCount = 0, techniqueCount = 0;
    for (const Lod& l : m_lods)
      for (const Entry& e : l.entries) {
        ++entryCount;
        drawCount += uint32_t(e.draws.size());
        for (const Draw& d : e.draws) techniqueCount += uint32_t(d.techniques.size());
      }
    // The arrays get their final size before the layout below takes addresses inside them; growing
    // them during the layout could move the elements and leave the stored pointers dangling.
    m_entries.resize(entryCount);
    m_draws.resize(drawCount);
    m_techniques.resize(techniqueCount);
    m_spheres.resize(entryCount);
    m_lodRecords.resize(lodCount);
    m_meshGroups.assign(m_groups.size(), {});
    // Starting from empty lists keeps a second build() from appending the same parameters again.
    m_groupParameters.assign(m_groups.size(), {});
    for (size_t g = 0; g < m_groups.size(); ++g) {
      uint32_t slot = 0;
      for (const Parameter& p : m_groups[g]) {
        KtRnMeshGroupParameter record{};
        // The record is zeroed and the last byte is left out of the copy, so a name that is too
        // long is cut but still terminated.
        std::strncpy(record.name, p.name.c_str(), sizeof(record.name) - 1);
        record.slot = slot;
        record.size = p.size;
        m_groupParameters[g].push_back(record);
        // Slots are running sums in 16-byte units: sizes 4, 2 and 1 get slots 0, 4 and 6.
        slot += p.size;
      }
      // The address is taken only once the group's list is complete, since push_back may move its
      // records.
      m_meshGroups[g].parameters = m_groupParameters[g].data();
      m_meshGroups[g].parameterCount = uint32_t(m_groupParameters[g].size());
    }
    m_grid.assign(size_t(lodCount) * m_groups.size(), nullptr);
    // The grid runs through the LODs of one group before the next group: with 3 LODs, group 1 at
    // LOD 2 is at 2 + 3 * 1 = 5. All LODs of a group share one record.
    for (size_t g = 0; g < m_groups.size(); ++g)
      for (uint32_t l = 0; l < lodCount; ++l) m_grid[l + lodCount * g] = &m_meshGroups[g];
    // Running positions in the entry, draw and technique arrays, and the byte offset in the
    // parameter block; they carry on across the LODs.
    uint32_t e = 0, d = 0, t = 0, offset = 0;
    for (uint32_t l = 0; l < lodCount; ++l) {
      m_lodRecords[l] = {m_lods[l].nearest, m_lods[l].farthest, uint32_t(m_lods[l].entries.size()), &m_entries[e]};
      for (const Entry& entry : m_lods[l].entries) {
        const KtRnModelDraw* first = m_draws.data() + d;
        for (const Draw& draw : entry.draws) {
          KtRnModelDraw& out = m_draws[d++];
          // Clearing matters on a repeated build(), where the old draw is still here and
          // techniqueBits is only added to below.
          out = {};
          out.stream = &m_streams[d % 4];
          out.streamSize = 64;
          out.materialKey = draw.materialKey;
          out.flagLayerMask = draw.flagLayerMask;
          out.techniques = draw.techniques.empty() ? nullptr : &m_techniques[t];
          out.techniqueCount = uint32_t(draw.techniques.size());
          // Taken by value, so that filling in the program leaves the builder's description
          // unchanged.
          for (KtRnTechniqueEntry te : draw.techniques) {
            te.program = &m_programs[t % 4];
            te.programSize = 32;
            out.techniqueBits |= te.techniqueBit;
            m_techniques[t++] = te;
          }
        }
        KtRnModelEntry::Fields f;
        f.drawCount = uint32_t(entry.draws.size());
        f.lod = l;
        f.meshGroup = entry.meshGroup;
        // The index counts from one: the sphere at m_spheres[0] has index 1.
        f.sphereIndex = e + 1;
        f.parameterOffset = offset;
        uint32_t size = 0;
        for (const KtRnMeshGroupParameter& p : m_groupParameters[entry.meshGroup]) {
          // The slots are found by exact parameter name; a group without the name leaves the field
          // at its default.
          if (std::strcmp(p.name, "g_instanceModel") == 0) f.instanceModelSlot = p.slot;
          if (std::strcmp(p.name, "g_skinningMatrices") == 0) f.skinningSlot = p.slot;
          if (std::strcmp(p.name, "g_shLightProbeCoef") == 0) f.probeSlot = p.slot;
          size += p.size;
        }
        f.parameterSize = size;
        // Slots count 16-byte units but offsets count bytes: an entry with sizes 4 and 2 takes 96
        // bytes, so the next one starts 96 further on.
        offset += size * 16;
        m_spheres[e] = entry.local;
        m_entries[e++] = KtRnModelEntry::pack(first, f);
      }
    }
    m.header = {{0, 0}, lodCount, m_layerMask, m_lodRecords.data()};
    m.entries = m_entries.data();
    m.entryCount = entryCount;
    m.draws = m_draws.data();
    m.drawCount = drawCount;
    m.techniques = m_techniques.data();
    m.techniqueCount = techniqueCount;
    m.meshGroups = m_grid.data();
    // Counts grid cells, not groups: 2 LODs and 3 groups make 6.
    m.meshGroupCount = uint32_t(m_grid.size());
    m.parameterBlockSize = offset;
    m.localSpheres = m_spheres.data();
    m.poseBoneCount = m_poseBones;
    m.skin = {m_bind.empty() ? nullptr : m_bind.data(), uint32_t(m_bind.size())};
    m.boneMap = m_boneMap.empty() ? nullptr : m_boneMap.data();
    return m;
  }

private:
  struct Entry {
    uint32_t meshGroup;
    KtBoundingSphere local;
    std::vector<Draw> draws;
  };
  struct Lod {
    float nearest, farthest;
    std::vector<Entry> entries;
  };
  std::vector<Lod> m_lods;
  std::vector<std::vector<Parameter>> m_groups;
  uint32_t m_layerMask = 1;
  uint32_t m_poseBones = 1;
  std::vector<KtMatrix4> m_bind;
  std::vector<int32_t> m_boneMap;
  KtRnModelResource m_model;
  std::vector<KtRnModelEntry> m_entries;
  std::vector<KtRnModelDraw> m_draws;
  std::vector<KtRnTechniqueEntry> m_techniques;
  std::vector<KtBoundingSphere> m_spheres;
  std::vector<KtRnModelLod> m_lodRecords;
  std::vector<KtRnModelMeshGroup> m_meshGroups;
  std::vector<std::vector<KtRnMeshGroupParameter>> m_groupParameters;
  std::vector<const KtRnModelMeshGroup*> m_grid;
  // Zeroed memory for the stream and program pointers, which draws and techniques share in turn;
  // the widths match the 64 and 32 that build() reports as sizes.
  uint8_t m_streams[4][64] = {};
  uint8_t m_programs[4][32] = {};
};

// A sphere at (x, y, z) of radius r.
inline KtBoundingSphere ktSphere(float x, float y, float z, float r) {
  KtBoundingSphere s;
  s.sphere = {x, y, z, r};
  return s;
}

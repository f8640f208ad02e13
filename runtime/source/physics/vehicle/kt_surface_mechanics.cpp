// Reading a material's "MECHANICS" element into its surface block.
#include "physics/vehicle/kt_surface_mechanics.h"

#include "base/xml/kt_i_xml_tree_node.h"

#include <cstring>
#include <strings.h>

namespace {
// The position in this list is the value read() stores in ffbSurface, so "GRAVEL" gives 4. A new
// or moved name changes the stored numbers, and the search loop in read() is written for exactly
// 12 entries.
const char* const kFfbNames[] = {"TARMAC", "RUMBLESTRIP", "CONCRETE", "ROCK", "GRAVEL", "MUD",
                                 "SAND", "GRASS", "WATER", "COBBLESTONE", "METAL", "DEFAULT"};

// A missing or unparsable attribute keeps the field as it is.
void readSurfaceFloat(const KtIXmlTreeNode* e, const char* name, float& out) {
  float value;
  if (e->getAttributeFloat(name, value) == 0) out = value;
}

// The match is exact and case-sensitive: "True" or "1" changes nothing, so out keeps the default
// that read() gave it.
void readBool(const KtIXmlTreeNode* e, const char* name, uint8_t& out) {
  const char* text = e->getAttributeValue(name);
  if (text == nullptr) return;
  if (strcmp(text, "true") == 0) out = 1;
  if (strcmp(text, "false") == 0) out = 0;
}

// Only an exact tie is moved, and only the first argument: 5 and 5 become 5.1 and 5, while 5 and
// 5.05 stay as they are.
void separate(float& raised, float other) {
  if (raised == other) raised += 0.1f;
}
} // namespace

void KtSurfaceMechanics::read(void* block, const KtIXmlTreeNode* material) {
  KtSurfaceMechanics& s = *static_cast<KtSurfaceMechanics*>(block);
  // This placeholder survives only when there is no MECHANICS element. An element without a name
  // attribute gives an empty name instead.
  strncpy(s.name, "?????", sizeof(s.name));
  s.bumpsTimeBased = 1;
  s.bumpsMagnitude = 0.0f;
  s.bumpsWavelength = 0.05f;
  s.grip = 1.0f;
  s.hardness = 1.0f;
  s.heat = 1.0f;
  s.wear = 1.0f;
  s.dirtBuildUp = 0;
  s.roughness = 0.0f;
  s.slowdown = 0.0f;
  s.waterDepth = 0.0f;
  s.ffbSurface = 0;
  s.cameraFactor = 0.0f;
  s.minimumSpeedForSlowdown = 20.0f;
  s.speedForMaximumSlowdown = 40.0f;
  const KtIXmlTreeNode* e = material != nullptr ? material->findChild("MECHANICS") : nullptr;
  if (e == nullptr) return;
  const char* name = e->getAttributeValue("name");
  strncpy(s.name, name != nullptr ? name : "", sizeof(s.name) - 1);
  // strncpy writes no terminator when the source fills the space it is given, so a long name is
  // cut and closed here.
  s.name[sizeof(s.name) - 1] = 0;
  readSurfaceFloat(e, "grip", s.grip);
  readSurfaceFloat(e, "hardness", s.hardness);
  readBool(e, "dirt_build_up", s.dirtBuildUp);
  readSurfaceFloat(e, "minimumSpeedForSlowdown", s.minimumSpeedForSlowdown);
  readSurfaceFloat(e, "speedForMaximumSlowdown", s.speedForMaximumSlowdown);
  readSurfaceFloat(e, "wear", s.wear);
  readSurfaceFloat(e, "heat", s.heat);
  readSurfaceFloat(e, "m_waterDepth", s.waterDepth);
  readSurfaceFloat(e, "slowdown", s.slowdown);
  readSurfaceFloat(e, "camera_factor", s.cameraFactor);
  readSurfaceFloat(e, "roughness", s.roughness);
  readBool(e, "bumpstimebased", s.bumpsTimeBased);
  readSurfaceFloat(e, "bumpsmagnitude", s.bumpsMagnitude);
  readSurfaceFloat(e, "bumpswavelength", s.bumpsWavelength);
  s.bumpsProportionCarDependent = 0.0f;
  readSurfaceFloat(e, "bumpsproportionCarDependent", s.bumpsProportionCarDependent);
  s.bumpsRealProportion = 0.0f;
  readSurfaceFloat(e, "bumpsrealproportion", s.bumpsRealProportion);
  // Clamps to 0..1: 1.7 becomes 1, -0.2 becomes 0 and 0.4 stays. A NaN fails both comparisons and
  // becomes 0.
  s.bumpsRealProportion = s.bumpsRealProportion > 1.0f ? 1.0f : (s.bumpsRealProportion >= 0.0f ? s.bumpsRealProportion : 0.0f);
  s.depth = 0.0f;
  readSurfaceFloat(e, "depth", s.depth);
  // Set before the search, so both a missing attribute and an unlisted name end up as the default
  // surface.
  s.ffbSurface = static_cast<uint32_t>(KtFfbSurface::kDefault);
  if (const char* ffb = e->getAttributeValue("ffb_surface")) {
    for (uint32_t i = 0; i < 12; ++i) {
      if (strcasecmp(ffb, kFfbNames[i]) == 0) {
        s.ffbSurface = i;
        break;
      }
    }
  }
  s.lsAmp = 0.0f;
  readSurfaceFloat(e, "ls_wavelen", s.lsWavelen);
  readSurfaceFloat(e, "ls_amp", s.lsAmp);
  readSurfaceFloat(e, "ls_ss_no", s.lsSsNo);
  readSurfaceFloat(e, "ls_ss_full", s.lsSsFull);
  readSurfaceFloat(e, "ls_cs_no", s.lsCsNo);
  readSurfaceFloat(e, "ls_cs_full", s.lsCsFull);
  // Both limits of a pair must have been read before they are compared. Here the "full" value
  // gives way, while in the ls_cs pair below it is the "no" value.
  separate(s.lsSsFull, s.lsSsNo);
  if (s.lsWavelen == 0.0f) s.lsWavelen = 0.01f;
  separate(s.lsCsNo, s.lsCsFull);
}

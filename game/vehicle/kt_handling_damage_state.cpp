// The handling damage state: component placement and the model it loads.
#include "vehicle/kt_handling_damage_state.h"

#include "base/core/kt_log.h"
#include "base/xml/kt_i_xml_tree_node.h"

#include <cstdio>
#include <cstring>

// Turns the "HANDLINGDAMAGE" element into component boxes in the car's frame, then settles which
// model file is loaded. One loadModel call does both in that order, so boxes and the recorded file
// name are set even when there is no loader. The local path carries the choice from the XML half
// to the loading half: while it is empty, only the standard model is tried.
KtHandlingDamageState::KtHandlingDamageState() = default;

namespace {
bool readFloat(const KtIXmlTreeNode* e, const char* name, float& out) { return e->getAttributeFloat(name, out) == 0; }

// A model name is one file below "cars/": no folders, so it cannot reach elsewhere.
bool isPlainName(const char* name) {
  return name[0] != 0 && strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr && strcmp(name, "..") != 0 &&
         strcmp(name, ".") != 0;
}
} // namespace

void KtHandlingDamageState::loadModel(const KtHandlingDamageFileLoader& loader, KtIAllocPool* pool,
                                      const KtIXmlTreeNode* damageRoot, const KtVector4& carOffset) {
  const KtIXmlTreeNode* handling = damageRoot != nullptr ? damageRoot->findChild("HANDLINGDAMAGE") : nullptr;
  char path[256] = {};
  if (handling != nullptr) {
    // The order must match the Box enum from kGearboxBox on, because the index is added to it:
    // "TURBO" is i = 2 and fills slot 4 + 2 = 6, kTurboBox.
    static const char* const kNames[5] = {"GEARBOX", "DRIVESHAFT", "TURBO", "RADIATOR", "EXHAUST"};
    for (uint32_t i = 0; i < 5; ++i) {
      const KtIXmlTreeNode* e = handling->findChild(kNames[i]);
      if (e == nullptr) continue;
      float c[3], s[3];
      // an element without all six values places nothing
      const bool complete = readFloat(e, "m_centre_x", c[0]) && readFloat(e, "m_centre_y", c[1]) &&
                            readFloat(e, "m_centre_z", c[2]) && readFloat(e, "m_size_x", s[0]) &&
                            readFloat(e, "m_size_y", s[1]) && readFloat(e, "m_size_z", s[2]);
      if (!complete) {
        KtLog::warning("PHYSICS", "HANDLINGDAMAGE <%s> lacks one of its six values: not placed\n", kNames[i]);
        continue;
      }
      KtDamageComponentBox& box = m_boxes[kGearboxBox + i];
      // The offset moves the centre only, so a centre x of -0.5 with an offset of 0.2 ends at
      // -0.3; the size is stored as read.
      box.centre = {c[0] + carOffset.x, c[1] + carOffset.y, c[2] + carOffset.z, 1.0f + carOffset.w};
      box.size = {s[0], s[1], s[2], 1.0f};
      box.placed = 1;
    }
    const KtIXmlTreeNode* misc = handling->findChild("MISC");
    const char* name = misc != nullptr ? misc->getAttributeValue("m_damage_file_name") : nullptr;
    if (name != nullptr) {
      snprintf(path, sizeof(path), "cars/%s.hdm", name);
      // the state keeps the first 31 characters
      memcpy(m_modelFileName, path, sizeof(m_modelFileName) - 1);
      // The copy fills all but the last byte, so this terminator is what ends a path of 31
      // characters or more.
      m_modelFileName[sizeof(m_modelFileName) - 1] = 0;
      if (!isPlainName(name)) {
        KtLog::warning("PHYSICS", "handling damage model name \"%s\" is not a plain file name\n", name);
        // An empty path sends a refused name on to the standard model, while m_modelFileName still
        // shows the name that was asked for.
        path[0] = 0;
      }
    }
  }
  if (loader.load == nullptr) return;
  // loadFile gives 0 on success, so a car model that loads ends the method before the standard one
  // is tried.
  if (path[0] != 0 && m_model.loadFile(pool, path, loader) == 0) return;
  if (path[0] != 0) KtLog::warning("PHYSICS", "handling damage model %s not loaded: using %s\n", path, kStandardModel);
  if (m_model.loadFile(pool, kStandardModel, loader) != 0)
    KtLog::warning("PHYSICS", "handling damage model %s not loaded: the model stays cleared\n", kStandardModel);
}

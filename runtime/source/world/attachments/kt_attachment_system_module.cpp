// The attachment system module and its console commands.
#include "world/attachments/kt_attachment_system_module.h"

#include "base/app/kt_application_module.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_text.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "world/attachments/kt_attachment_component.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/debug/kt_debug_osd_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_world_object_component.h"
#include "world/kt_world_object_module.h"
#include "world/kt_world_object_store.h"
#include "world/render/kt_hierarchical_model_component.h"
#include "world/render/kt_pose_component.h"

#include <cstdlib>
#include <cstring>

KT_DEFINE_TYPE(KtAttachmentSystemModule, "AttachSystem", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtAttachmentSystemModule);

namespace {
// The "Morpheme" component's class when it is a pose component; null while none is linked in.
const KtObjectTypeInfo* morphemeType() {
  // Looked up by name at run time, so this module does not need the class to be present. The isA
  // test is what allows createPoint to cast the component it finds to KtPoseComponent.
  const KtObjectTypeInfo* type = KtObjectTypeInfo::findByShortName("Morpheme");
  return type != nullptr && KtObjectTypeInfo::isA(type, &KtPoseComponent::s_typeInfo) ? type : nullptr;
}

// An argument copied into a 32-character buffer.
void argument(const KtConsoleArgs& args, uint32_t i, char (&out)[32]) {
  // A missing argument becomes an empty string, which findObject answers with null and
  // attachAtPoint takes as the parent's origin.
  KtString::copyBounded(out, args.count() > i ? KtConsoleSignature::stringArg(args[i]) : "", sizeof(out));
}

// Three numbers from the words after at; false when fewer than three or one reads as 0 without starting with "0".
bool triple(char** words, uint32_t count, uint32_t at, float out[3]) {
  // Checked before any word is read, so words beyond count are not touched. On a later false, out
  // may already hold the first one or two numbers; callers use it only after true.
  if (at + 3 > count) return false;
  for (uint32_t k = 0; k < 3; ++k) {
    const char* w = words[at + k];
    // strtof stops at the first character that does not fit, so "3abc" counts as 3, while "abc"
    // gives 0 and is refused by its first letter.
    const float v = std::strtof(w, nullptr);
    if (v == 0.0f && w[0] != '0') return false;
    out[k] = v;
  }
  return true;
}
} // namespace

// destructor: nobody is left to hear the code
KtAttachmentSystemModule::~KtAttachmentSystemModule() { (void)shutdown(); }

// Has to succeed before initialise, which uses the application and builder pointers without
// testing them.
KtErrorCode KtAttachmentSystemModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  m_worldObjects = ktFindModule<KtWorldObjectModule>(system, "WorldObjects");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  KT_FAIL_IF(m_application == nullptr || m_worldObjects == nullptr || m_builder == nullptr, KtErr::kInvalid,
             "AttachSystem: \"Application\", \"WorldObjects\" or \"GameObjectBuilder\" missing");
  m_debugOsd = ktFindModule<KtDebugOSDModule>(system, "DebugOSD");  // optional: the tables are logged without it
  return 0;
}

KtErrorCode KtAttachmentSystemModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_APPLICATION") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "AttachSystem: no pool VYR_APPLICATION");
  return initialiseWith(pool, m_builder->getDefinitions(), m_worldObjects);
}

// Takes its pool and partners as arguments, so it does not depend on resolveModules. defs and
// worldObjects may be null, and the steps that need them are then skipped. They are stored first
// because shutdown uses them to undo the registration.
KtErrorCode KtAttachmentSystemModule::initialiseWith(KtIAllocPool* pool, KtGameObjectDefinitions* defs,
                                                     KtWorldObjectModule* worldObjects) {
  m_pool = pool;
  m_definitions = defs;
  m_worldObjects = worldObjects;
  // The first argument is the pool the hierarchy is allocated from, the second the one it uses for
  // its own tables. From here on a non-null m_hierarchy tells shutdown that there is something to
  // undo, even if a later step returns an error.
  m_hierarchy = ktPoolNew<KtAttachmentHierarchy>(pool, pool);
  KT_FAIL_IF(m_hierarchy == nullptr, KtErr::kMissingObject, "AttachSystem: no room for the hierarchy");
  if (defs != nullptr)
    if (KtErrorCode code = KtAttachmentComponent::registerFactory(*defs, pool, &m_hierarchy->points())) return code;
  if (worldObjects != nullptr) {
    worldObjects->setAttachmentHierarchy(m_hierarchy);
    // objects that exist already (a start-up bundle) take the hierarchy as well
    KtVector<KtWorldObjectRecord*> live(pool);
    // Failing to list the objects is not an error: initialisation goes on, and the existing
    // objects are just not given the hierarchy here.
    if (live.setCapacity(16, KtVector<KtWorldObjectRecord*>::kUnbounded) == 0 && worldObjects->listHandles(live) == 0)
      for (KtWorldObjectRecord* record : live)
        if (record->root != nullptr && KtObjectTypeInfo::isA(record->root->getType(), &KtWorldObjectComponent::s_typeInfo))
          static_cast<KtWorldObjectComponent*>(record->root)->attachSystem = m_hierarchy;
  }
  KtDebugConsole& console = KtDebugConsole::instance();
  // Without a console the module is complete at this point and only the commands are left out.
  if (!console.isInitialised()) return 0;
  struct Command {
    const char* name;
    const char* help;
    const char* signature;
    int (KtAttachmentSystemModule::*handler)(const KtConsoleArgs&, const char*);
  };
  // The handlers are member pointers, bound to this module in the loop below; a new command needs
  // one more row here and a handler of the same shape.
  static const Command kCommands[] = {
      {"attach", "attach Node0 with Node1 using 3rd parameter (origin if empty)",
       "%^s<parentId> %^s<childId> %^s<attachmentPointStr>=\"\"", &KtAttachmentSystemModule::commandAttach},
      {"detach", "detach Object from the attachment System", "%^s<nodeId>", &KtAttachmentSystemModule::commandDetach},
      {"createAP", "Create Attachment Point.for a specific model with the specific parameters",
       "%^s<modelId> %^s<attachmentName> %^s<params>", &KtAttachmentSystemModule::commandCreatePoint},
      {"toggleasdebug", "Shows/shows debug data related to the Attachment System.", "",
       &KtAttachmentSystemModule::commandToggleDebug},
  };
  for (const Command& c : kCommands)
    (void)console.registerCommand(c.name, c.help, c.signature, KtConsoleHandler::fromMember(this, c.handler),
                                  KtConsoleCompletion{});  // a debugging aid: the module works without it
  return 0;
}

// Does nothing until initialiseWith has made the hierarchy and again after shutdown, so the order
// of module start and stop does not matter to it.
KtErrorCode KtAttachmentSystemModule::updateStep(const KtFrameTime&) {
  if (m_hierarchy == nullptr) return 0;
  (void)m_hierarchy->updateAll();  // always 0
  // the display's printer draws the tables; without the display they go to the log
  if (m_showDebug) showTables(m_debugOsd != nullptr ? KtDebugOSDModule::getTextPrinter() : nullptr);
  return 0;
}

// Needs a hierarchy; updateStep has tested for it. A null printer sends the same three lines to
// the log, once per step while the debug flag is on.
void KtAttachmentSystemModule::showTables(KtDebugTextTarget* printer) const {
  static constexpr float kX = 0.040977f;
  static constexpr float kY[3] = {0.798264f, 0.778264f, 0.758264f};
  char lines[3][129];
  m_hierarchy->dump(lines);
  const KtDebugTextStyle style{};  // scale 1, white
  for (uint32_t i = 0; i < 3; ++i) {
    if (printer != nullptr)
      printer->drawText(lines[i], kX, kY[i], style);
    else
      KtLog::outputArgs("DEBUGOSD", "%s\n", lines[i]);  // nothing draws the text: the log keeps it
  }
}

// Can run more than once, as the destructor calls it too: the null pointer marks the work as done.
// The order matters. The world objects module and the component factory both hold pointers into
// the hierarchy, so they let go before it is deleted, and deleting it still calls the listeners of
// attached objects.
KtErrorCode KtAttachmentSystemModule::shutdown() {
  if (m_hierarchy == nullptr) return 0;
  if (m_worldObjects != nullptr) m_worldObjects->setAttachmentHierarchy(nullptr);
  if (m_definitions != nullptr) KtAttachmentComponent::unregisterFactory(*m_definitions);
  ktPoolDelete(m_pool, m_hierarchy);
  m_hierarchy = nullptr;
  return 0;
}

// Text that is a whole decimal number is a position in the current object list, anything else a
// name. "12" means entry 12 and "12a" a name, so an object whose name is all digits can be reached
// only by its position. The list is fetched on each call, so a position may mean another object
// after objects come or go.
KtWorldObjectRecord* KtAttachmentSystemModule::findObject(const char* text) {
  if (m_worldObjects == nullptr || text == nullptr || text[0] == '\0') return nullptr;
  KtVector<KtWorldObjectRecord*> list(m_pool);
  if (list.setCapacity(16, KtVector<KtWorldObjectRecord*>::kUnbounded) != 0 || m_worldObjects->listHandles(list) != 0)
    return nullptr;
  char* end = nullptr;
  const unsigned long index = std::strtoul(text, &end, 10);
  // A number past the list gives null instead of falling back to the name search. "-1" is parsed
  // as well, wraps to the largest value and gives null.
  if (end != text && *end == '\0') return index < list.count() ? list[static_cast<uint32_t>(index)] : nullptr;
  for (KtWorldObjectRecord* record : list)
    if (std::strcmp(record->getName(), text) == 0) return record;
  return nullptr;
}

// The first argument is the parent, the second the child, the third the point's name. Objects are
// looked up before the hierarchy is tested, so an unknown name is reported first.
int KtAttachmentSystemModule::commandAttach(const KtConsoleArgs& args, const char*) {
  char parent[32], child[32], point[32];
  argument(args, 0, parent);
  argument(args, 1, child);
  argument(args, 2, point);
  KtWorldObjectRecord* p = findObject(parent);
  KtWorldObjectRecord* c = findObject(child);
  if (p == nullptr || c == nullptr || p == c) {
    KtDebugConsole::instance().print("attach: unknown or equal objects %s, %s\n", parent, child);
    return KtErr::kNotAllowed;
  }
  if (m_hierarchy == nullptr) return KtErr::kMissingObject;
  const KtErrorCode code = m_hierarchy->attachAtPoint(p, c, point);
  KtDebugConsole::instance().print("attach %s to %s: %s\n", child, parent, code == 0 ? "done" : KtError::text(code));
  return code;
}

int KtAttachmentSystemModule::commandDetach(const KtConsoleArgs& args, const char*) {
  char node[32];
  argument(args, 0, node);
  if (m_hierarchy == nullptr) return KtErr::kMissingObject;
  // The word is tested before the object search, so an object with this name can be detached only
  // by its list position.
  if (std::strcmp(node, "all") == 0) {
    m_hierarchy->detachAll();
    KtDebugConsole::instance().print("detach: all\n");
    return 0;
  }
  KtWorldObjectRecord* record = findObject(node);
  if (record == nullptr) return KtErr::kNotAllowed;
  const KtErrorCode code = m_hierarchy->detach(record);
  KtDebugConsole::instance().print("detach %s: %s\n", node, code == 0 ? "done" : KtError::text(code));
  return code;
}

int KtAttachmentSystemModule::commandCreatePoint(const KtConsoleArgs& args, const char* text) {
  char model[32], name[32];
  argument(args, 0, model);
  argument(args, 1, name);
  // the params are the rest of the line after the first two words, spaces and all
  const char* params = text != nullptr ? text : "";
  // Stops at the terminator on a shorter line, which leaves params empty; createPoint then adds
  // nothing and returns 0.
  for (int word = 0; word < 2; ++word) {
    while (*params == ' ') ++params;
    while (*params != '\0' && *params != ' ') ++params;
  }
  KtWorldObjectRecord* record = findObject(model);
  if (record == nullptr) return KtErr::kNotAllowed;
  const KtErrorCode code = createPoint(record, name, params);
  KtDebugConsole::instance().print("createAP %s on %s: %s\n", name, model, code == 0 ? "done" : KtError::text(code));
  return code;
}

// Adds one point to the object's attachment component, which must exist and must not have a point
// of that name yet. The first letter of a word picks the kind: b and n are followed directly by a
// bone or node name, o opens a list of offset parts. The first word that yields a point ends the
// search.
KtErrorCode KtAttachmentSystemModule::createPoint(KtWorldObjectRecord* record, const char* name, const char* params) {
  KtGameComponentHierarchy* root = record != nullptr ? record->root : nullptr;
  KtAttachmentComponent* component = KtAttachmentHierarchy::findAttachmentComponent(record);
  if (component == nullptr || component->findPoint(name) != nullptr) return KtError::setLast(KtErr::kNotAllowed);
  char text[256];
  // strtok writes terminators into its input, so it works on a copy, and the words point into that
  // copy. Text beyond 255 characters and words after the 64th are not used.
  KtString::copyBounded(text, params, sizeof(text));
  char* words[64];
  uint32_t count = 0;
  for (char* w = std::strtok(text, " "); w != nullptr && count < 64; w = std::strtok(nullptr, " ")) words[count++] = w;
  for (uint32_t i = 1; i < count; ++i) {  // the first word is always skipped
    const char kind = words[i][0];
    if (kind == 'b') {
      // the morpheme component lives in the logic area: found by its type name, read as a pose
      const KtObjectTypeInfo* type = morphemeType();
      auto* anim = type != nullptr ? static_cast<KtPoseComponent*>(KtGameObjectInstance::findComponent(root, type)) : nullptr;
      // A lone letter or an object without a pose does not end the search; a later word may still
      // yield a point. For params "x bHand" the name passed on is "Hand".
      if (anim == nullptr || words[i][1] == '\0') continue;
      return component->addBonePoint(name, anim->getPose(), words[i] + 1);
    }
    if (kind == 'n') {
      auto* hier = static_cast<KtHierarchicalModelComponent*>(
          KtGameObjectInstance::findComponent(root, &KtHierarchicalModelComponent::s_typeInfo));
      if (hier == nullptr || words[i][1] == '\0') continue;
      return component->addNodePoint(name, hier, words[i] + 1);
    }
    if (kind != 'o') continue;
    KtMatrix4 offset;
    KtMatrix4 rotation;
    KtMatrix4 scale;
    bool hasRotation = false, hasScale = false;
    // Tries each later word as the start of a part, and only one with three numbers behind it
    // counts. In "x o t 1 2 3 s 2 2 2" the t and the s are taken and the numbers match no letter.
    // An o without any part gives a point with the identity as offset.
    for (uint32_t j = i + 1; j < count; ++j) {
      float v[3];
      if (!triple(words, count, j + 1, v)) continue;
      if (words[j][0] == 't') {
        offset.col[3] = KtVector4{v[0], v[1], v[2], 1.0f};
      } else if (words[j][0] == 'r') {
        KtMatrix4::makeRotationFromEuler(rotation, KtVector4{v[0], v[1], v[2], 0.0f});
        hasRotation = true;
      } else if (words[j][0] == 's') {
        scale.col[0].x = v[0], scale.col[1].y = v[1], scale.col[2].z = v[2];
        hasScale = true;
      }
    }
    // The product is translation, rotation, scale, whatever order the words came in. With "t 5 0 0
    // s 2 2 2" a child at x = 1 is scaled to 2 and then shifted to 7.
    if (hasRotation) KtMatrix4::multiply(offset, offset, rotation);
    if (hasScale) KtMatrix4::multiply(offset, offset, scale);
    return component->addOffsetPoint(name, offset);
  }
  return 0;
}

int KtAttachmentSystemModule::commandToggleDebug(const KtConsoleArgs&, const char*) {
  m_showDebug = !m_showDebug;
  return 0;
}

// Reading the module map: contexts, module plans and the update and thread lists.
#include "base/module/kt_module_system.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_module.h"
#include "base/module/kt_module_thread.h"
#include "base/text/kt_hash.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "kt_module_system_thread_plan.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace {

// Walks the XML tree of the module map and fills the tables of the module system: contexts, module
// plans, update and synchronisation lists, and thread plans. Names are resolved against what has
// been read so far, so contexts must come before the modules whose masks use them, and modules
// before the threads that list them. Lists hold pointers to entries of the plan table, while
// thread plans are pool objects that freeThreadPlans gives back. One error scope opened in parse
// spans the whole walk and supplies its result.
constexpr const char* kAlwaysName = "ALWAYS";
// An independent thread without "heartbeat" runs at a typical frame rate.
constexpr double kDefaultHeartbeat = 1.0 / 60.0;

// Without a name this tests only the node type. A null node name compares as an empty string,
// because strcmp must not be given null.
bool isElement(const KtIXmlTreeNode* node, const char* name = nullptr) {
  if (node->getNodeType() != KtIXmlTreeNode::kElement) return false;
  return name == nullptr || std::strcmp(node->getName() ? node->getName() : "", name) == 0;
}

// Faults of the map are warnings: the parse goes on and start-up runs what was read.
KtErrorCode failModuleMap(KtErrorCode code, const char* what, const char* detail) {
  KtLog::warning("ENGINE", "module map (system/modules.xml): %s '%s' (code %d: %s)\n", what, detail ? detail : "", code,
                 KtError::text(code));
  return KtError::setLast(code);
}

// A refused entry: logged and recorded, and the caller's error scope carries the code out, so
// reading goes on with the next entry.
void skipModuleMapEntry(KtErrorCode code, const char* what, const char* detail) { (void)failModuleMap(code, what, detail); }

// A whole decimal number that fits 32 bits; false for anything else (the attribute readers
// saturate, which would turn 2^32 into 4294967295 without a word).
bool parseCount32(const char* text, uint32_t& out) {
  // Looking at the first character here also refuses the empty string, which the loop below would
  // otherwise accept as 0.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  uint64_t value = 0;
  for (const char* c = text; *c != 0; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*c - '0');
    // Testing after each digit keeps value below 2^32 before the next multiplication, so the
    // 64-bit sum cannot wrap however long the text is. "4294967296" reaches 429496729 * 10 + 6 and
    // is refused, with out left untouched.
    if (value > UINT32_MAX) return false;
  }
  out = static_cast<uint32_t>(value);
  return true;
}

} // namespace

// Writes out only on success. ALWAYS is built in and needs no declaration; other names are
// compared, case included, with the contexts declared so far.
KtErrorCode KtModuleSystem::findContext(const char* name, KtModuleContextSet& out) {
  if (name == nullptr) return KtErr::kNotFound;
  if (std::strcmp(name, kAlwaysName) == 0) {
    out = KtModuleContextSet(KtModuleContextSet::kAlways);
    return 0;
  }
  for (const Context& context : m_contexts) {
    if (std::strcmp(context.name, name) != 0) continue;
    KtModuleContextSet set(m_pool, context.id);
    // A set made from one id should not be empty, so emptiness here means the pool could not
    // supply its storage.
    if (set.isEmpty()) return KtErr::kNoMemory;
    out = set;
    return 0;
  }
  return KtErr::kNotFound;
}

// Splits text at each '|' and unites the named contexts into out. Empty parts are passed over, so
// "A||B" gives the same set as "A|B", and null or empty text gives the empty set. On failure out
// keeps the contexts united before the failing one, which parseModule relies on.
KtErrorCode KtModuleSystem::parseContextMask(const char* text, KtModuleContextSet& out) {
  out = KtModuleContextSet();
  if (text == nullptr) return 0;
  char token[256];
  for (const char* at = text; *at != 0;) {
    const char* end = std::strchr(at, '|');
    size_t length = end ? static_cast<size_t>(end - at) : std::strlen(at);
    if (length > 0) {
      // A name longer than any buffer is unknown anyway: cut it so the lookup fails.
      size_t kept = length < sizeof(token) - 1 ? length : sizeof(token) - 1;
      std::memcpy(token, at, kept);
      token[kept] = 0;
      KtModuleContextSet one;
      // A length different from kept means the name was cut. It must not be looked up then, since
      // its first 255 characters could match another context.
      KtErrorCode code = length == kept ? findContext(token, one) : KtErr::kNotFound;
      if (code != 0) return failModuleMap(code, "unknown context in mask", text);
      if (KtErrorCode united = out.unite(one)) return united;
    }
    at += length;
    if (*at == '|') ++at;
  }
  return 0;
}

// Sections are handled in document order and may appear more than once; elements with other names
// are passed over silently. The return value comes from the scope, so it can be an error although
// the remaining entries were read.
KtErrorCode KtModuleSystem::parse(const KtIXmlTreeNode* root) {
  KtErrorScope scope;
  if (root == nullptr || !isElement(root, "moduleSystem")) {
    skipModuleMapEntry(KtErr::kInvalid, "the module map's root is not moduleSystem:", root ? root->getName() : "");
    return scope.code;
  }
  for (const KtIXmlTreeNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
    if (isElement(child, "contexts")) {
      parseContexts(child);
    } else if (isElement(child, "initialisation")) {
      for (const KtIXmlTreeNode* modules = child->getFirstChild(); modules; modules = modules->getNextSibling())
        if (isElement(modules, "modules")) parseModules(modules);
    } else if (isElement(child, "threads")) {
      parseThreads(child);
    }
  }
  return scope.code;
}

void KtModuleSystem::parseContexts(const KtIXmlTreeNode* contexts) {
  for (const KtIXmlTreeNode* child = contexts->getFirstChild(); child; child = child->getNextSibling()) {
    if (child->getNodeType() != KtIXmlTreeNode::kElement) continue;
    if (!isElement(child, "context")) {
      skipModuleMapEntry(KtErr::kInvalid, "not a context element:", child->getName());
      continue;
    }
    const char* name = child->getAttributeValue("name");
    if (name == nullptr) {
      skipModuleMapEntry(KtErr::kInvalid, "context without name", "");
      continue;
    }
    KtModuleContextSet existing;
    // ALWAYS counts as already declared, so the map cannot redefine it.
    if (std::strcmp(name, kAlwaysName) == 0 || findContext(name, existing) == 0) {
      skipModuleMapEntry(KtErr::kAlreadyStarted, "context declared twice:", name);
      continue;
    }
    size_t length = std::strlen(name);
    // The entry gets its own copy of the name, so it does not depend on the attribute text of the
    // XML tree. The extra byte holds the terminator.
    auto* copy = static_cast<char*>(m_pool->allocateAligned(static_cast<uint32_t>(length + 1), 1));
    if (copy == nullptr) {
      skipModuleMapEntry(KtErr::kNoMemory, "no memory for context", name);
      continue;
    }
    std::memcpy(copy, name, length + 1);
    // The id is the djb2 hash of the name, so it depends on the spelling alone and not on the
    // position in the map.
    if (m_contexts.append(Context{copy, static_cast<int32_t>(KtHash::djb2(copy))}) != 0) {
      (void)m_pool->deallocate(copy);  // a block of this pool: only a foreign pointer is refused
      skipModuleMapEntry(KtErr::kNoMemory, "no memory for context", name);
    }
  }
}

void KtModuleSystem::parseModules(const KtIXmlTreeNode* modules) {
  for (const KtIXmlTreeNode* child = modules->getFirstChild(); child; child = child->getNextSibling()) {
    if (child->getNodeType() != KtIXmlTreeNode::kElement) continue;
    if (!isElement(child, "module")) skipModuleMapEntry(KtErr::kInvalid, "not a module element:", child->getName());
    else parseModule(child);
  }
}

// Builds one plan and appends it even when the name, type or mask was refused, or the platform
// does not match. Lists can therefore still find a disabled module by name instead of reporting it
// as missing.
void KtModuleSystem::parseModule(const KtIXmlTreeNode* element) {
  ModulePlan plan;
  const char* platform = element->getAttributeValue("platform");
  const char* exclude = element->getAttributeValue("platformExclude");
  // The module stays enabled when platform is absent or "ios" and platformExclude is not "ios".
  // Both are compared as whole strings.
  if ((platform && std::strcmp(platform, "ios") != 0) || (exclude && std::strcmp(exclude, "ios") == 0)) plan.enabled = 0;
  const char* name = element->getAttributeValue("name");
  if (name == nullptr) skipModuleMapEntry(KtErr::kInvalid, "module without name", "");
  else plan.name = name;
  // The type is looked up only for enabled modules, so a type this build does not know raises no
  // warning when the module belongs to another platform.
  if (plan.enabled) {
    const char* type = element->getAttributeValue("type");
    if (type == nullptr) skipModuleMapEntry(KtErr::kInvalid, "module without type:", plan.name.c_str());
    else if ((plan.factory = KtModuleFactory::find(type)) == nullptr) skipModuleMapEntry(KtErr::kNotSupported, "unknown module type", type);
  }
  const char* mask = element->getAttributeValue("contextMask");
  if (mask == nullptr) skipModuleMapEntry(KtErr::kInvalid, "module without contextMask:", plan.name.c_str());
  // an unknown context is reported by the parse; the module keeps those read before it
  else (void)parseContextMask(mask, plan.contexts);
  const char* step = element->getAttributeValue("maxTimeStep");
  // DBL_MAX stands for no limit: no finite frame time exceeds it, so stepCount answers a single
  // step.
  plan.maxTimeStep = step ? std::atof(step) : DBL_MAX;
  if (const char* count = element->getAttributeValue("maxUpdateCount");
      count != nullptr && !parseCount32(count, plan.maxUpdateCount)) {
    // In stepCount 0 means no cap on the number of steps, so a refused count leaves the module
    // uncapped.
    plan.maxUpdateCount = 0;
    KtLog::warning("ENGINE", "module map (system/modules.xml): <module name=\"%s\"> maxUpdateCount=\"%.64s\" refused: "
                   "not a whole number that fits 32 bits\n", plan.name.c_str(), count);
    // setLast answers the code it was given
    (void)KtError::setLast(KtErr::kInvalid);
  }
  if (m_plans.append(plan) != 0) skipModuleMapEntry(KtErr::kNoMemory, "no memory for module", plan.name.c_str());
}

// Searches the whole table without stopping at a match, so the last plan wins when a name occurs
// twice. The result points at the entry inside m_plans and is good only while that entry stays in
// place.
KtModuleSystem::ModulePlan* KtModuleSystem::findPlan(const char* name) {
  // The name passes through a 64-character fixed string before it is compared.
  KtFixedString<64> key(name);
  ModulePlan* found = nullptr;
  for (ModulePlan& plan : m_plans)
    if (plan.name.equals(key.c_str())) found = &plan;
  return found;
}

// The three fixed lists and the synchronisation list live in the module system itself, while
// manual and independent threads each get a ThreadPlan of their own.
void KtModuleSystem::parseThreads(const KtIXmlTreeNode* threads) {
  for (const KtIXmlTreeNode* child = threads->getFirstChild(); child; child = child->getNextSibling()) {
    if (isElement(child, "updateThread")) parseRun(child, "update", m_listPlans[kUpdateThread], false);
    else if (isElement(child, "mainThread")) parseRun(child, "update", m_listPlans[kMainThread], false);
    else if (isElement(child, "singleThreadedUpdate")) parseRun(child, "update", m_listPlans[kSingleThreaded], false);
    else if (isElement(child, "manualThread")) parseModuleThread(child, false);
    else if (isElement(child, "independentThread")) parseModuleThread(child, true);
    else if (isElement(child, "synchronisation")) parseRun(child, "synchronise", m_syncPlans, true);
  }
}

// Appends the plan named by each tag element under parent to list. Elements before the first tag
// element are skipped silently; after it, a differently named element is reported.
void KtModuleSystem::parseRun(const KtIXmlTreeNode* parent, const char* tag, PlanList& list, bool sync) {
  const KtIXmlTreeNode* child = parent->getFirstChild();
  while (child && !isElement(child, tag)) child = child->getNextSibling();
  for (; child; child = child->getNextSibling()) {
    if (child->getNodeType() != KtIXmlTreeNode::kElement) continue;
    if (!isElement(child, tag)) {
      skipModuleMapEntry(KtErr::kInvalid, "unexpected element in a list:", child->getName());
      continue;
    }
    const char* name = child->getAttributeValue("module");
    ModulePlan* plan = name ? findPlan(name) : nullptr;
    if (plan == nullptr) {
      skipModuleMapEntry(KtErr::kInvalid, "list element names no module:", name);
      continue;
    }
    // Counting after the append makes the stored order start at 1: the third accepted entry gets
    // 3. A module listed again takes the order of its latest entry, and refused entries use up no
    // number.
    if (list.append(plan) != 0) {
      skipModuleMapEntry(KtErr::kNoMemory, "no memory for list entry", name);
      continue;
    }
    (sync ? plan->syncOrder : plan->updateOrder) = list.count();
  }
}

// Finds or creates the plan of one module thread. Each of the two tables is kept sorted by name,
// so the scan stops at the first name not below the key, which is both the place of a match and
// the insertion point.
void KtModuleSystem::parseModuleThread(const KtIXmlTreeNode* element, bool independent) {
  KtVector<ThreadPlan*>& plans = m_threadPlans[independent ? 1 : 0];
  const char* name = element->getAttributeValue("name");
  KtFixedString<32> key(name ? name : "");
  uint32_t at = 0;
  while (at < plans.count() && plans[at]->name.compare(key.c_str()) < 0) ++at;
  if (name != nullptr && at < plans.count() && plans[at]->name.equals(key.c_str())) {
    // A repeated name within the same kind only adds its updates to the existing plan; its other
    // attributes are not read.
    parseRun(element, "update", plans[at]->updates, false);
    return;
  }
  bool complete = name != nullptr;
  if (!complete) skipModuleMapEntry(KtErr::kInvalid, "module thread without name", "");
  // The first pool argument is where the plan is allocated, the second goes to its constructor for
  // the updates list.
  auto* plan = ktPoolNew<ThreadPlan>(m_pool, m_pool);
  if (plan == nullptr) {
    skipModuleMapEntry(KtErr::kNoMemory, "no memory for module thread", key.c_str());
    return;
  }
  plan->name = key;
  const char* priority = element->getAttributeValue("threadPriority");
  if (priority != nullptr) {
    // An unknown priority name is replaced by level 3 and does not make the plan incomplete,
    // unlike a missing attribute.
    plan->priority = KtModuleThread::parsePriority(priority);
  } else {
    complete = false;
    skipModuleMapEntry(KtErr::kInvalid, "module thread without threadPriority", name);
  }
  const char* numbers[2] = {"stackSize", "core"};
  uint32_t* fields[2] = {&plan->stackSize, &plan->core};
  for (int i = 0; i < 2; ++i) {
    // A result of 0 means the number was read. A missing attribute is handled like a malformed
    // one.
    if (element->getAttributeUInt32(numbers[i], *fields[i]) == 0) continue;
    *fields[i] = 0;
    complete = false;
    skipModuleMapEntry(KtErr::kInvalid, "module thread without a valid number in", numbers[i]);
  }
  if (element->getAttributeDouble("heartbeat", plan->heartbeat) != 0) plan->heartbeat = kDefaultHeartbeat;
  // The table takes over the pointer only when the insert succeeds, so on failure the plan is
  // deleted here.
  if (plans.insert(at, plan) != 0) {
    ktPoolDelete(m_pool, plan);
    skipModuleMapEntry(KtErr::kNoMemory, "no memory for module thread", key.c_str());
    return;
  }
  // An incomplete thread keeps its place in the table but gets no updates from this element.
  if (complete) parseRun(element, "update", plan->updates, false);
}

// Deletes the thread plans with their lists, but not the module plans those lists point to.
// Clearing the tables leaves no dangling pointers and makes a second call harmless.
void KtModuleSystem::freeThreadPlans() {
  for (KtVector<ThreadPlan*>& plans : m_threadPlans) {
    for (ThreadPlan* plan : plans) ktPoolDelete(m_pool, plan);
    plans.clear();
  }
}

// Building the worker map: threads first, then the sets they serve, then the job chains.
#include "base/jobs/kt_worker_map.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/jobs/kt_job_chain.h"
#include "base/jobs/kt_job_executor.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "base/xml/kt_i_xml_tree_node.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace {

constexpr int kNormal = 3;
constexpr int kAboveNormal = 4;

bool isNamedElement(const KtIXmlTreeNode* node, const char* name) {
  return node->getNodeType() == KtIXmlTreeNode::kElement && node->getName() && std::strcmp(node->getName(), name) == 0;
}

KtErrorCode failWorkerMap(KtErrorCode code, const char* what, const char* name) {
  KtLog::warning("ENGINE", "worker map (system/worker_map.xml): %s '%s' (code %d: %s)\n", what, name ? name : "", code,
                 KtError::text(code));
  return KtError::setLast(code);
}

// A refused entry: logged and recorded, and the caller's error scope carries the code out, so
// reading goes on with the next entry.
void skipWorker(KtErrorCode code, const char* what, const char* detail) { (void)failWorkerMap(code, what, detail); }

// One refused value of an entry: the entry is skipped or the value replaced, as the caller says.
void refuse(const KtIXmlTreeNode* element, const char* attribute, const char* why) {
  const char* name = element->getAttributeValue("name");
  const char* value = element->getAttributeValue(attribute);
  KtLog::warning("ENGINE", "worker map (system/worker_map.xml): <%s%s%s%s> %s=\"%s\" refused: %s\n",
                 element->getName() ? element->getName() : "", name ? " name=\"" : "", name ? name : "",
                 name ? "\"" : "", attribute, value ? value : "", why);
  // setLast answers the code it was given
  (void)KtError::setLast(KtErr::kInvalid);
}

// A required size above 0: absent, malformed, negative or 0 is refused (22) and gives 0.
uint32_t readRequiredSize(const KtIXmlTreeNode* element, const char* attribute) {
  int32_t value = 0;
  if (element->getAttributeValue(attribute) == nullptr) {
    refuse(element, attribute, "missing");
    return 0;
  }
  if (element->getAttributeInt32(attribute, value) == 0 && value > 0) return static_cast<uint32_t>(value);
  refuse(element, attribute, "not a size above 0");
  return 0;
}

uint32_t readUnsigned(const KtIXmlTreeNode* element, const char* attribute, uint32_t fallback) {
  uint32_t value = 0;
  return element->getAttributeUInt32(attribute, value) == 0 ? value : fallback;
}

// A core of this machine; an absent one is core 0, a refused one too.
int readCore(const KtIXmlTreeNode* element, const char* attribute) {
  const char* text = element->getAttributeValue(attribute);
  if (text == nullptr) return 0;
  int32_t core = 0;
  const unsigned cores = std::thread::hardware_concurrency();
  if (element->getAttributeInt32(attribute, core) != 0 || core < 0 || (cores != 0 && static_cast<unsigned>(core) >= cores)) {
    char why[64];
    (void)snprintf(why, sizeof(why), "not a core of this machine (0 to %u)", cores != 0 ? cores - 1 : 0);
    refuse(element, attribute, why);
    return 0;
  }
  return core;
}

int readPriority(const KtIXmlTreeNode* element, const char* attribute, int fallback) {
  const char* text = element->getAttributeValue(attribute);
  if (text == nullptr) return fallback;
  for (const char* name : KtWorkerMap::kPriorityNames)
    if (KtString::compareNoCase(text, name) == 0) return KtWorkerMap::parsePriority(text);
  refuse(element, attribute, "not a thread priority (idle, lowest, belowNormal, normal, aboveNormal, highest, timeCritical)");
  return fallback;
}

} // namespace

int KtWorkerMap::parsePriority(const char* text) {
  for (int level = 0; level < 7; ++level)
    if (text != nullptr && KtString::compareNoCase(text, kPriorityNames[level]) == 0) return level;
  return kNormal;
}

KtWorkerMap::KtWorkerMap(const KtIXmlTreeNode* root, KtIAllocPool* pool, bool inlineChains)
    : m_pool(pool), m_threadTasks(pool), m_threadsByName(pool), m_setsByName(pool), m_chainsByName(pool),
      m_inlineChains(inlineChains) {
  KtErrorScope scope;
  if (root == nullptr || !isNamedElement(root, "workerMap")) {
    skipWorker(KtErr::kInvalid, "the worker map's root is not workerMap:", root ? root->getName() : "");
  } else {
    const char* const kinds[] = {"workerThread", "workerSet", "jobChain"};
    for (int pass = 0; pass < 3; ++pass) {
      for (const KtIXmlTreeNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
        if (!isNamedElement(child, kinds[pass])) continue;
        if (pass == 0) readThread(child);
        else if (pass == 1) readSet(child);
        else readChain(child);
      }
    }
    for (auto& pair : m_threadTasks)
      if (KtErrorCode code = pair.value->startOn(*pair.key)) skipWorker(code, "cannot start worker thread", pair.value->getName());
  }
  m_buildResult = scope.code;
}

KtWorkerMap::~KtWorkerMap() {
  for (auto& pair : m_chainsByName) {
    ktPoolDelete(m_pool, pair.value);
    (void)m_pool->deallocate(const_cast<char*>(pair.key));  // a block of this pool: only a foreign pointer is refused
  }
  // Tasks first: each one's destructor waits for its thread to leave the loop, while the
  // sets whose signals it waits on still exist.
  for (auto& pair : m_threadsByName) {
    ktPoolDelete(m_pool, pair.value);
    (void)m_pool->deallocate(const_cast<char*>(pair.key));  // a block of this pool: only a foreign pointer is refused
  }
  for (auto& pair : m_threadTasks) ktPoolDelete(m_pool, pair.key);
  for (auto& pair : m_setsByName) {
    ktPoolDelete(m_pool, pair.value);
    (void)m_pool->deallocate(const_cast<char*>(pair.key));  // a block of this pool: only a foreign pointer is refused
  }
}

const char* KtWorkerMap::copyName(const char* text) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(m_pool->allocateAligned(static_cast<uint32_t>(length + 1), 1));
  if (copy == nullptr) {
    skipWorker(KtErr::kNoMemory, "no memory for the name", text);
    return nullptr;
  }
  std::memcpy(copy, text, length + 1);
  return copy;
}

void KtWorkerMap::readThread(const KtIXmlTreeNode* element) {
  // A thread without a usable stack is not made; sets that name it are told so.
  const uint32_t stackSize = readRequiredSize(element, "stacksize");
  if (stackSize == 0) return;
  const int32_t core = readCore(element, "core");
  const int priority = readPriority(element, "priority", kNormal);
  const char* name = copyName(element->getAttributeValue("name"));
  if (name == nullptr) return;
  auto* thread = ktPoolNew<KtThread>(m_pool, name, stackSize);
  auto* task = ktPoolNew<KtWorkerThreadTask>(m_pool, name, m_pool, priority, stackSize);
  KtErrorCode code = thread && task ? 0 : KtError::setLast(KtErr::kNoMemory);
  if (code == 0) {
    (void)thread->setCore(core);  // placement is a hint: the thread runs wherever the system puts it
    (void)thread->setPriority(priority);  // placement is a hint: the thread runs wherever the system puts it
    code = m_threadsByName.insert(name, task);
    if (code == 0 && (code = m_threadTasks.insert(thread, task)) != 0) (void)m_threadsByName.erase(name);
  }
  if (code == 0) return;
  skipWorker(code == KtErr::kAlreadyExists ? KtErr::kAlreadyExists : KtErr::kNoMemory, "worker thread not made:", name);
  ktPoolDelete(m_pool, task);
  ktPoolDelete(m_pool, thread);
  (void)m_pool->deallocate(const_cast<char*>(name));  // a block of this pool: only a foreign pointer is refused
}

void KtWorkerMap::readSet(const KtIXmlTreeNode* element) {
  const char* name = copyName(element->getAttributeValue("name"));
  if (name == nullptr) return;
  uint32_t jobPoolSize = readRequiredSize(element, "jobpoolsize");
  auto* set = ktPoolNew<KtWorkerSet>(m_pool, m_pool, jobPoolSize);
  KtErrorCode code = set ? m_setsByName.insert(name, set) : KtErr::kNoMemory;
  if (code != 0) {
    skipWorker(code == KtErr::kAlreadyExists ? KtErr::kAlreadyExists : KtErr::kNoMemory, "worker set not made:", name);
    ktPoolDelete(m_pool, set);
    (void)m_pool->deallocate(const_cast<char*>(name));  // a block of this pool: only a foreign pointer is refused
    return;
  }
  for (const KtIXmlTreeNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
    if (!isNamedElement(child, "worker")) continue;
    const char* threadName = child->getAttributeValue("thread");
    KtWorkerThreadTask** task = threadName ? m_threadsByName.find(threadName) : nullptr;
    if (task != nullptr) set->addWorker(*task);
    else refuse(child, "thread", "names no worker thread of this map");
  }
}

void KtWorkerMap::readChain(const KtIXmlTreeNode* element) {
  uint32_t workers = 0;
  for (const KtIXmlTreeNode* child = element->getFirstChild(); child; child = child->getNextSibling())
    if (isNamedElement(child, "thread")) ++workers;
  const char* given = element->getAttributeValue("name");
  if (workers == 0 || given == nullptr) return;
  const char* name = copyName(given);
  if (name == nullptr) return;
  KtIJobChain* made = nullptr;
  KtErrorCode code = KtErr::kNoMemory;
  if (m_inlineChains) {
    auto* executor = ktPoolNew<KtJobExecutor>(m_pool, m_pool);
    made = executor;
    if (executor != nullptr) code = executor->getBuildError();
  } else {
    auto* chain = ktPoolNew<KtJobChain>(m_pool, m_pool, workers, name, readUnsigned(element, "stacksize", 0));
    made = chain;
    if (chain != nullptr && (code = chain->getBuildError()) == 0) {
      // placement is a hint: the thread runs wherever the system puts it
      (void)chain->getCommandThread()->setCore(readCore(element, "commandCore"));
      // placement is a hint: the thread runs wherever the system puts it
      (void)chain->getCommandThread()->setPriority(readPriority(element, "commandPriority", kAboveNormal));
      uint32_t k = 0;
      for (const KtIXmlTreeNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
        if (!isNamedElement(child, "thread")) continue;
        KtThread* thread = chain->getWorkerThread(k++);
        // placement is a hint: the thread runs wherever the system puts it
        (void)thread->setCore(readCore(child, "core"));
        // placement is a hint: the thread runs wherever the system puts it
        (void)thread->setPriority(readPriority(child, "priority", kNormal));
      }
    }
  }
  if (code == 0) code = m_chainsByName.insert(name, made);
  if (code == 0) return;
  skipWorker(code == KtErr::kAlreadyExists ? KtErr::kAlreadyExists : KtErr::kNoMemory, "job chain not made:", name);
  ktPoolDelete(m_pool, made);
  (void)m_pool->deallocate(const_cast<char*>(name));  // a block of this pool: only a foreign pointer is refused
}

KtWorkerSet* KtWorkerMap::findWorkerSet(const char* name) {
  KtWorkerSet** set = name ? m_setsByName.find(name) : nullptr;
  return set ? *set : nullptr;
}

KtIJobChain* KtWorkerMap::findJobChain(const char* name) {
  KtIJobChain** chain = name ? m_chainsByName.find(name) : nullptr;
  return chain ? *chain : nullptr;
}

KtWorkerThreadTask* KtWorkerMap::findWorkerThread(const char* name) {
  KtWorkerThreadTask** task = name ? m_threadsByName.find(name) : nullptr;
  return task ? *task : nullptr;
}

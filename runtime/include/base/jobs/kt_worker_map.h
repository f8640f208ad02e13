// The worker map: named worker threads, the worker sets they serve and the job chains, read
// once at start-up from "system/worker_map.xml".
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;
class KtIJobChain;
class KtIXmlTreeNode;
class KtThread;
class KtWorkerSet;
class KtWorkerThreadTask;

class KtWorkerMap {
public:
  // Reads the threads, then the sets, then the chains of root ("workerMap"), then starts every
  // worker thread. With inlineChains every chain is an inline executor. Problems are reported
  // and logged; the last code is in getBuildResult.
  KtWorkerMap(const KtIXmlTreeNode* root, KtIAllocPool* pool, bool inlineChains);
  // Stops the chains and the worker threads, then frees everything. Jobs still queued in a
  // set are dropped; their submitters keep them.
  ~KtWorkerMap();
  KtWorkerMap(const KtWorkerMap&) = delete;
  KtWorkerMap& operator=(const KtWorkerMap&) = delete;

  KtWorkerSet* findWorkerSet(const char* name);
  // A KtJobChain, or a KtJobExecutor when the map was built with inlineChains.
  KtIJobChain* findJobChain(const char* name);
  KtWorkerThreadTask* findWorkerThread(const char* name);
  uint32_t getWorkerThreadCount() const { return m_threadTasks.count(); }
  [[nodiscard]] KtErrorCode getBuildResult() const { return m_buildResult; }

  // The thread priority names, by level: "idle" 0 ... "timeCritical" 6.
  static constexpr const char* kPriorityNames[7] = {"idle",        "lowest",  "belowNormal", "normal",
                                                    "aboveNormal", "highest", "timeCritical"};
  // "idle" 0 ... "timeCritical" 6 without regard to case; anything else (or null) gives 3.
  static int parsePriority(const char* text);

private:
  void readThread(const KtIXmlTreeNode* element);
  void readSet(const KtIXmlTreeNode* element);
  void readChain(const KtIXmlTreeNode* element);
  // A copy of text (or "") in the pool, or null (12 reported).
  const char* copyName(const char* text);

  KtIAllocPool* m_pool;
  KtHashMap<KtThread*, KtWorkerThreadTask*> m_threadTasks;
  KtHashMap<const char*, KtWorkerThreadTask*> m_threadsByName;
  KtHashMap<const char*, KtWorkerSet*> m_setsByName;
  KtHashMap<const char*, KtIJobChain*> m_chainsByName;
  bool m_inlineChains;
  KtErrorCode m_buildResult = 0;
};

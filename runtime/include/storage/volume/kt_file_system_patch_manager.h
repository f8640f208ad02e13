// Keeps the patch layers of the volume device in step with a desired list of patches: a run
// removes applied layers from the first difference on and adds the missing ones.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_string_ref.h"
#include "base/jobs/kt_worker_job.h"
#include "base/sync/kt_signal.h"
#include "storage/content/kt_content_id.h"

#include <atomic>
#include <cstdint>

class KtContentManager;
class KtIAllocPool;
class KtVolumeFileDevice;

// A patch: its path ("" for an entry without a file) and the content source holding it (the
// empty id for the application's package).
struct KtPatchEntry {
  KtFixedString<1024> path;
  KtContentId contentId;

  bool sameAs(const KtPatchEntry& other) const {
    return path.equals(other.path.c_str()) && contentId.name.equals(other.contentId.name.c_str()) &&
           contentId.hash == other.contentId.hash;
  }
};

class KtFileSystemPatchManager : public KtWorkerJob {
public:
  // device: null with the plain-file device, where runs have nothing to act on.
  KtFileSystemPatchManager(KtIAllocPool* heap, KtContentManager* contentManager, KtVolumeFileDevice* device);
  ~KtFileSystemPatchManager() override;
  KtFileSystemPatchManager(const KtFileSystemPatchManager&) = delete;
  KtFileSystemPatchManager& operator=(const KtFileSystemPatchManager&) = delete;

  // Makes the applied list equal to the desired one; the first error is kept as the status and
  // every later run does nothing. Sets the done signal.
  void run();
  void execute(KtWorkerThreadTask*) override { run(); }
  const char* getName() const { return "KtFileSystemPatchManager"; }

  // Only touched by runs: fill the desired list before submitting one.
  KtPooledList<KtPatchEntry>& desired() { return m_desired; }
  const KtPooledList<KtPatchEntry>& applied() const { return m_applied; }
  KtErrorCode getStatus() const { return m_status.load(); }
  KtSignal& doneSignal() { return m_done; }

private:
  [[nodiscard]] KtErrorCode addLayer(const KtPatchEntry& entry);
  void fail(KtErrorCode code);

  KtIAllocPool* m_heap;
  KtPooledList<KtPatchEntry> m_applied;
  KtPooledList<KtPatchEntry> m_desired;
  KtSignal m_done{false, true};
  std::atomic<KtErrorCode> m_status{0};
  KtVolumeFileDevice* m_device;
  KtContentManager* m_contentManager;
};

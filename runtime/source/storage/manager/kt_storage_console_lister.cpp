// File-path completion for the console over the storage manager's mounted devices.
#include "storage/manager/kt_storage_console_lister.h"

#include "storage/manager/kt_directory_listing.h"
#include "storage/manager/kt_storage_manager.h"

KtErrorCode KtStorageConsolePathLister::list(const char* pattern, KtConsolePathEntries& out) {
  KtDirectoryListing listing(m_heap);
  KtFileRequestRef request;
  m_manager.listDirectory(request, pattern, listing);
  if (!request) return KtError::setLast(KtErr::kNoMemory);
  if (KtErrorCode code = request->wait(m_timeoutMs)) return KtError::setLast(code);
  if (KtErrorCode code = request->getStatus()) return code;
  for (uint32_t i = 0; i < listing.directoryCount(); ++i) out.add(listing.directory(i), true);
  for (uint32_t i = 0; i < listing.fileCount(); ++i) out.add(listing.file(i), false);
  return 0;
}

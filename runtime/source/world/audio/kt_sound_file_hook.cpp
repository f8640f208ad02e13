// The sound kit's file hook: blocking stdio calls on the kit's I/O thread, no lock of its own.
#include "world/audio/kt_sound_file_hook.h"

#include "base/core/kt_string.h"

#include <sys/stat.h>

namespace {
// Null for an unknown mode is the signal that openByName, openById and openPath turn into
// kInvalidParameter.
const char* modeString(uint32_t openMode) {
  switch (openMode) {
  case KtSoundOpenMode::kRead: return "r";
  case KtSoundOpenMode::kWrite: return "w";
  case KtSoundOpenMode::kWriteOverwrite: return "w+";
  case KtSoundOpenMode::kReadWrite: return "a";
  default: return nullptr;
  }
}

// Appends text; false when the whole path would pass 259 characters.
bool append(char* path, const char* text) {
  // The limit counts the terminator: with kMaxPath at 260, a path of 250 characters takes 9 more
  // but not 10. Testing before the append leaves path as it was on failure, so a name is refused
  // and never cut short.
  if (KtString::length(path) + KtString::length(text) >= KtSoundFileHook::kMaxPath) return false;
  KtString::appendBounded(path, text, KtSoundFileHook::kMaxPath);
  return true;
}
} // namespace

// Accepts only the blocking scheduler, because read and write finish their transfer before they
// return.
int32_t KtSoundFileHook::init(const KtSoundDeviceSettings& settings, bool deferredOpen) {
  if (settings.schedulerType != KtSoundDeviceSettings::kBlockingScheduler) return KtSoundKitResult::kFail;
  m_deferredOpen = deferredOpen ? 1 : 0;
  // A resolver that is already installed stays in place; this object then serves only as the hook
  // of the device it creates.
  if (m_kit->getFileResolver() == nullptr) m_kit->setFileResolver(this);
  m_deviceId = m_kit->createDevice(settings, this);
  return m_deviceId == -1 ? KtSoundKitResult::kFail : KtSoundKitResult::kSuccess;
}

void KtSoundFileHook::term() {
  // Only this object's own registration is withdrawn, so a resolver set by someone else survives.
  // The device id goes back to -1 below, which makes a second call skip destroyDevice.
  if (m_kit->getFileResolver() == this) m_kit->setFileResolver(nullptr);
  if (m_deviceId != -1) m_kit->destroyDevice(m_deviceId);
  m_deviceId = -1;
}

const char* KtSoundFileHook::language() const { return m_kit->currentLanguage(); }

int32_t KtSoundFileHook::setBasePath(const char* path) {
  // A path takes either the bank folder or the audio source folder, so room is kept for the longer
  // of the two.
  const size_t folder = KtString::length(m_bankPath) > KtString::length(m_audioSourcePath)
                            ? KtString::length(m_bankPath)
                            : KtString::length(m_audioSourcePath);
  // The 1 is the slash after the language. With a limit of 260, a base of 200, a folder of 40 and
  // a language of 18 give 259 and pass; one more character is refused. The file name is not
  // counted here: append checks it when a path is built.
  if (KtString::length(path) + folder + KtString::length(language()) + 1 >= kMaxPath)
    return KtSoundKitResult::kInvalidParameter;
  KtString::copyBounded(m_basePath, path, sizeof(m_basePath));
  return KtSoundKitResult::kSuccess;
}

// Builds base, bank folder, language folder and name in that order. The caller's out buffer must
// hold kMaxPath characters, and after a failure it can contain a partial path.
int32_t KtSoundFileHook::pathByName(const char* name, uint32_t openMode, const KtSoundFileFlags* flags, char* out) {
  if (name == nullptr || KtString::length(name) >= kMaxPath) return KtSoundKitResult::kInvalidParameter;
  KtString::copyBounded(out, m_basePath, kMaxPath);
  // Writes never go to the bank or language folders.
  if (flags != nullptr && openMode == KtSoundOpenMode::kRead) {
    // Only a file with both ids at 0 goes under the bank folder; other reads start directly at the
    // base path.
    if (flags->companyId == 0 && flags->codecId == 0 && !append(out, m_bankPath)) return KtSoundKitResult::kFail;
    if (flags->languageSpecific && language()[0] != 0 && (!append(out, language()) || !append(out, "/")))
      return KtSoundKitResult::kFail;
  }
  return append(out, name) ? KtSoundKitResult::kSuccess : KtSoundKitResult::kFail;
}

// Unlike pathByName, this needs the flags: codecId picks both the folder and the extension, so
// without them there is no path to build.
int32_t KtSoundFileHook::pathById(uint32_t fileId, const KtSoundFileFlags* flags, char* out) {
  if (flags == nullptr || flags->companyId >= 2) return KtSoundKitResult::kFail;
  KtString::copyBounded(out, m_basePath, kMaxPath);
  if (!append(out, flags->codecId != 0 ? m_audioSourcePath : m_bankPath)) return KtSoundKitResult::kFail;
  if (flags->languageSpecific && language()[0] != 0 && (!append(out, language()) || !append(out, "/")))
    return KtSoundKitResult::kFail;
  // Fits the longest result exactly: 4294967295 has 10 digits, the extension adds 4 and the
  // terminator 1.
  char file[15];
  (void)KtString::format(file, sizeof(file), flags->codecId != 0 ? "%u.wem" : "%u.bnk", fileId);
  return append(out, file) ? KtSoundKitResult::kSuccess : KtSoundKitResult::kFail;
}

int32_t KtSoundFileHook::openPath(const char* path, uint32_t openMode, KtSoundFileDesc& out) {
  const char* mode = modeString(openMode);
  // Cleared before the first return, so a failed open leaves a null handle, which read, write and
  // close refuse.
  out.handle = nullptr;
  if (mode == nullptr) return KtSoundKitResult::kInvalidParameter;
  FILE* file = fopen(path, mode);
  if (file == nullptr) return KtSoundKitResult::kFail;
  struct stat status;
  // The size comes from the open stream and not from the path, so it belongs to the very file that
  // was opened. If it can't be had, the stream is closed here because out never received it.
  if (fstat(fileno(file), &status) != 0) {
    fclose(file);
    return KtSoundKitResult::kFail;
  }
  out.fileSize = status.st_size;
  out.sector = 0;
  out.customParamSize = 0;
  out.customParam = nullptr;
  out.handle = file;
  out.deviceId = static_cast<uint32_t>(m_deviceId);
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundFileHook::openByName(const char* name, uint32_t openMode, const KtSoundFileFlags* flags, bool& syncOpen,
                                    KtSoundFileDesc& out) {
  out.handle = nullptr;
  // Success here does not mean an open file: the handle is null and the size 0. It happens only
  // when the caller permits a deferred open and init enabled it.
  if (!syncOpen && m_deferredOpen != 0) {
    out.fileSize = 0;  // a deferred open would come later; this system never asks for one
    return KtSoundKitResult::kSuccess;
  }
  // Tells the caller that the open was done within this call, even if it had allowed a deferred
  // one.
  syncOpen = true;
  if (modeString(openMode) == nullptr) return KtSoundKitResult::kInvalidParameter;
  char path[kMaxPath];
  if (int32_t result = pathByName(name, openMode, flags, path); result != KtSoundKitResult::kSuccess) return result;
  return openPath(path, openMode, out);
}

int32_t KtSoundFileHook::openById(uint32_t fileId, uint32_t openMode, const KtSoundFileFlags* flags, bool& syncOpen,
                                  KtSoundFileDesc& out) {
  out.handle = nullptr;
  if (!syncOpen && m_deferredOpen != 0) {
    out.fileSize = 0;
    return KtSoundKitResult::kSuccess;
  }
  syncOpen = true;
  // Checked before the path is built, so a bad mode gives kInvalidParameter even when the path
  // would fail too.
  if (modeString(openMode) == nullptr) return KtSoundKitResult::kInvalidParameter;
  char path[kMaxPath];
  if (int32_t result = pathById(fileId, flags, path); result != KtSoundKitResult::kSuccess) return result;
  return openPath(path, openMode, out);
}

int32_t KtSoundFileHook::read(KtSoundFileDesc& desc, const KtSoundIoHeuristics&, void* buffer, KtSoundTransfer& transfer) {
  if (desc.handle == nullptr || buffer == nullptr) return KtSoundKitResult::kFail;
  // Each transfer carries its own position, so the result does not depend on where the previous
  // one left the stream.
  if (fseeko(desc.handle, static_cast<off_t>(transfer.filePosition), SEEK_SET) != 0) return KtSoundKitResult::kFail;
  // One byte is enough for success: a request for 4096 bytes with 100 left in the file succeeds,
  // while one that starts at the end gets 0 and fails.
  const size_t got = fread(buffer, 1, transfer.requestedSize, desc.handle);
  return got > 0 ? KtSoundKitResult::kSuccess : KtSoundKitResult::kFail;
}

int32_t KtSoundFileHook::write(KtSoundFileDesc& desc, const KtSoundIoHeuristics&, const void* data,
                               KtSoundTransfer& transfer) {
  if (desc.handle == nullptr || data == nullptr) return KtSoundKitResult::kFail;
  if (fseeko(desc.handle, static_cast<off_t>(transfer.filePosition), SEEK_SET) != 0) return KtSoundKitResult::kFail;
  if (fwrite(data, 1, transfer.requestedSize, desc.handle) == 0) return KtSoundKitResult::kFail;
  // Hands the data stdio has buffered to the system now, without waiting for close.
  fflush(desc.handle);
  return KtSoundKitResult::kSuccess;
}

int32_t KtSoundFileHook::close(KtSoundFileDesc& desc) {
  if (desc.handle == nullptr) return KtSoundKitResult::kFail;
  const int rc = fclose(desc.handle);
  // Cleared whatever fclose returned, since the stream may not be used again after it. A second
  // close then fails at the null test.
  desc.handle = nullptr;
  return rc == 0 ? KtSoundKitResult::kSuccess : KtSoundKitResult::kFail;
}

// The input-system and event modules as world saves use them: an empty "inpt" chunk, nothing.
#include "world/loading/kt_input_system_module.h"

#include "base/module/kt_module_factory_of.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"

// The game makes its own input module under this class name; no engine factory is registered.
KT_DEFINE_TYPE(KtInputSystemModule, "InputSystem", &KtModule::s_typeInfo);

namespace {
constexpr uint32_t kInpt = ktArchiveTag("inpt");
} // namespace

KtErrorCode KtInputSystemModule::save(KtArchiveWriter& out) {
  if (KtErrorCode code = out.beginChunk(kInpt)) return KT_FAIL(code, "InputSystem: state not saved");
  if (KtErrorCode code = out.endChunk(kInpt)) return KT_FAIL(code, "InputSystem: state not saved");
  return 0;
}

KtErrorCode KtInputSystemModule::restore(KtArchiveReader& in) {
  if (KtErrorCode code = in.beginChunk(kInpt)) return KT_FAIL(code, "InputSystem: no saved state");
  if (KtErrorCode code = in.endChunk(kInpt)) return KT_FAIL(code, "InputSystem: broken saved state");
  return 0;
}

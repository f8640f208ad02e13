// The label node's properties.
#include "ui/kt_ui_label.h"

#include "ui/kt_ui_node_record.h"

KtErrorCode KtUILabel::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUINodeBase::loadProperties(record)) return code;
  (void)record.readU32("stringId", m_stringId);
  (void)record.readBool("localiseString", m_localise);
  return 0;
}

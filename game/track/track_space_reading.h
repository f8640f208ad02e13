// Steps shared by the readers of the track-space document.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/xml/kt_i_xml_reader.h"

namespace TrackSpaceReading {
// Lifts a list's maximum before reading, so that the document decides its length.
template <class T>
void prepare(KtVector<T>& vector) {
  (void)vector.setCapacity(0, KtVector<T>::kUnbounded);
}

// Visits each child element of the open element, leaving it afterwards; 0 at the end of the
// children, else the reader's code (a broken or cut-short document).
template <class Visit>
KtErrorCode eachChild(KtIXmlReader& reader, KtErrorCode& failure, const Visit& visit) {
  KtXmlReaderNode node;
  KtErrorCode code;
  while (failure == 0 && (code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) == 0) {
    visit(node.text);
    if (failure != 0) return failure;
    if ((code = reader.leaveNode()) != 0) return failure = code;
  }
  if (failure == 0 && code != KtErr::kNoItemLeft) failure = code;
  return failure;
}
} // namespace TrackSpaceReading

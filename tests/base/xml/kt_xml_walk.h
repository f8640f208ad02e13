// Test support: walks a reader into a compact text, e.g. "a{b=1}[#t & u]" or "!86".
#pragma once

#include "base/xml/kt_i_xml_reader.h"

#include <string>

// Prints the nodes a reader delivers as one string. ktXmlWalk begins and ends the reader, and
// ktXmlWalkLevel prints the siblings of one level, calling itself for an element's children. The
// failure code is shared down the recursion by reference, so a failure below stops the levels
// above while the text gathered so far is kept.
inline std::string ktXmlWalkLevel(KtIXmlReader& reader, KtErrorCode& failure) {
  std::string out;
  KtXmlReaderNode node;
  KtErrorCode code;
  while ((code = reader.nextNode(node)) == 0) {
    static const char* const kPrefix[] = {"", "#", "cdata:", "!--", "?"};
    out += kPrefix[node.type];
    out += node.text;
    if (node.hasAttributes) {
      out += "{";
      KtXmlAttribute a;
      bool first = true;
      while (reader.nextAttribute(a) == 0) {
        out += (first ? "" : ",") + std::string(a.name) + "=" + a.value;
        first = false;
      }
      out += "}";
    }
    if (node.type == KtXmlReaderNode::kElement) {
      std::string inner = ktXmlWalkLevel(reader, failure);
      if (!inner.empty()) out += "[" + inner + "]";
      if (failure) return out;
    }
    code = reader.leaveNode();
    if (code) {
      failure = code;
      return out;
    }
    out += " ";
  }
  // kNoItemLeft is how a level ends normally.
  if (code != KtErr::kNoItemLeft) failure = code;
  // Takes off the separator after the last sibling; the early returns leave before it is added.
  if (!out.empty()) out.pop_back();
  return out;
}

// The whole document, then end's code: "a[#x] |0".
inline std::string ktXmlWalk(KtIXmlReader& reader) {
  KtErrorCode code = reader.begin();
  if (code) return "begin " + std::to_string(code);
  KtErrorCode failure = 0;
  std::string out = ktXmlWalkLevel(reader, failure);
  if (failure) return out + " !" + std::to_string(failure);
  return out + " |" + std::to_string(reader.end());
}

// The in-memory save tree and its writer and reader.
#include "save_tree.h"

#include <algorithm>
#include <cstring>

const SaveTreeNode* SaveTreeNode::find(const char* key) const {
  if (type != kBlock) return nullptr;
  for (const SaveTreeNode& child : children)
    if (child.name == key) return &child;
  return nullptr;
}

SaveTreeNode& SaveTreeWriter::add(const char* name, SaveTreeNode::Type type) {
  SaveTreeNode& node = m_stack.back()->children.emplace_back();
  node.name = name != nullptr ? name : "";
  node.type = type;
  return node;
}

void SaveTreeWriter::beginBlock(const char* name) { m_stack.push_back(&add(name, SaveTreeNode::kBlock)); }

void SaveTreeWriter::endBlock() {
  if (m_stack.size() > 1) m_stack.pop_back();
}

void SaveTreeWriter::writeBool(const char* name, bool value) { add(name, SaveTreeNode::kBool).bits = value ? 1 : 0; }

void SaveTreeWriter::writeInt(const char* name, int32_t value, int32_t, int32_t) {
  add(name, SaveTreeNode::kInt).bits = static_cast<uint64_t>(static_cast<int64_t>(value));
}

void SaveTreeWriter::writeUint(const char* name, uint32_t value, uint32_t, uint32_t) { add(name, SaveTreeNode::kUint).bits = value; }

void SaveTreeWriter::writeUint64(const char* name, uint64_t value, uint64_t, uint64_t) {
  add(name, SaveTreeNode::kUint64).bits = value;
}

void SaveTreeWriter::writeFloat(const char* name, float value, float, float) { add(name, SaveTreeNode::kFloat).real = value; }

void SaveTreeWriter::writeString(const char* name, const char* value) {
  add(name, SaveTreeNode::kString).text = value != nullptr ? value : "";
}

void SaveTreeWriter::writeTime(const char* name, int32_t seconds) {
  add(name, SaveTreeNode::kTime).bits = static_cast<uint64_t>(static_cast<int64_t>(seconds));
}

void SaveTreeWriter::writeEmpty(const char* name) { (void)add(name, SaveTreeNode::kEmpty); }

bool SaveTreeReader::beginBlock(const char* name) {
  const SaveTreeNode* block = m_stack.back() != nullptr ? m_stack.back()->find(name) : nullptr;
  if (block != nullptr && block->type != SaveTreeNode::kBlock) block = nullptr;
  m_stack.push_back(block);
  if (block == nullptr) m_failed = true;
  return block != nullptr;
}

void SaveTreeReader::endBlock() {
  if (m_stack.size() > 1) m_stack.pop_back();
}

bool SaveTreeReader::has(const char* name) const { return m_stack.back() != nullptr && m_stack.back()->find(name) != nullptr; }

const SaveTreeNode* SaveTreeReader::take(const char* name, SaveTreeNode::Type type) {
  const SaveTreeNode* node = m_stack.back() != nullptr ? m_stack.back()->find(name) : nullptr;
  if (node != nullptr && node->type == type) return node;
  m_failed = true;
  return nullptr;
}

bool SaveTreeReader::readBool(const char* name, uint8_t& out, uint8_t fallback) {
  out = fallback;
  const SaveTreeNode* node = take(name, SaveTreeNode::kBool);
  if (node == nullptr || node->bits > 1) return node != nullptr ? (m_failed = true, false) : false;
  out = static_cast<uint8_t>(node->bits);
  return true;
}

bool SaveTreeReader::readInt(const char* name, int32_t& out, int32_t fallback, int32_t min, int32_t max) {
  out = fallback;
  const SaveTreeNode* node = take(name, SaveTreeNode::kInt);
  if (node == nullptr) return false;
  const int64_t value = static_cast<int64_t>(node->bits);
  if (value < min || value > max) return m_failed = true, false;
  out = static_cast<int32_t>(value);
  return true;
}

bool SaveTreeReader::readUint(const char* name, uint32_t& out, uint32_t fallback, uint32_t min, uint32_t max) {
  out = fallback;
  const SaveTreeNode* node = take(name, SaveTreeNode::kUint);
  if (node == nullptr) return false;
  if (node->bits < min || node->bits > max) return m_failed = true, false;
  out = static_cast<uint32_t>(node->bits);
  return true;
}

bool SaveTreeReader::readUint64(const char* name, uint64_t& out, uint64_t fallback, uint64_t min, uint64_t max) {
  out = fallback;
  const SaveTreeNode* node = take(name, SaveTreeNode::kUint64);
  if (node == nullptr) return false;
  if (node->bits < min || node->bits > max) return m_failed = true, false;
  out = node->bits;
  return true;
}

bool SaveTreeReader::readFloat(const char* name, float& out, float fallback, float min, float max) {
  out = fallback;
  const SaveTreeNode* node = take(name, SaveTreeNode::kFloat);
  if (node == nullptr) return false;
  // written as floats: a NaN or a value past the range keeps the default
  if (!(node->real >= min && node->real <= max)) return m_failed = true, false;
  out = static_cast<float>(node->real);
  return true;
}

bool SaveTreeReader::readString(const char* name, char* out, uint32_t size, const char* fallback) {
  const SaveTreeNode* node = take(name, SaveTreeNode::kString);
  const std::string& text = node != nullptr ? node->text : std::string();
  const char* source = node != nullptr ? text.c_str() : (fallback != nullptr ? fallback : "");
  const size_t length = node != nullptr ? std::min<size_t>(text.size(), size - 1) : std::min<size_t>(std::strlen(source), size - 1);
  std::memcpy(out, source, length);
  out[length] = '\0';
  return node != nullptr;
}

bool SaveTreeReader::readTime(const char* name, int32_t& out) {
  const SaveTreeNode* node = take(name, SaveTreeNode::kTime);
  if (node == nullptr) return false;
  const int64_t value = static_cast<int64_t>(node->bits);
  if (value < INT32_MIN || value > INT32_MAX) return m_failed = true, false;
  out = static_cast<int32_t>(value);
  return true;
}

bool SaveTreeReader::readTimeAsUint64(const char* name, uint32_t& value) {
  uint64_t read = 0;
  const uint32_t current = value;
  if (!readUint64(name, read, SaveTreeWriter::signExtended(current))) return false;
  if (SaveTreeWriter::signExtended(static_cast<uint32_t>(read)) != read) return m_failed = true, false;
  value = static_cast<uint32_t>(read);
  return true;
}

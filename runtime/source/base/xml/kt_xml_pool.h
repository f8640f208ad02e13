// Allocation of the readers' and documents' memory from their pool.
#pragma once

#include <cstdint>
#include <cstdlib>

class KtIAllocPool;

inline void* ktXmlAllocate(KtIAllocPool*, uint32_t size, uint32_t) { return malloc(size ? size : 1); }
inline void ktXmlFree(KtIAllocPool*, void* block) { free(block); }

// op_unlocks: the placeholder page's type record.
#include "overlays/op_unlocks.h"

OVERLAY_DEFINE_TYPE(OP_Unlocks);

// Type records of the stand-in engine modules.
#include "kt_engine_module_stand_ins.h"



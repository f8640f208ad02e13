// The interface record of network-synchronised components.
#include "world/kt_net_synchronisable.h"

KtObjectTypeInfo KtINetSynchronisable::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_KtINetSynchronisable =
    KtObjectTypeInfo::registerInterface(&KtINetSynchronisable::s_typeInfo, "INetSync", "KtINetSynchronisable");

// Type records of the asset base classes.
#include "storage/asset/kt_dst_asset.h"

KT_DEFINE_TYPE(KtDSTAsset, "DSTAsset", &KtOtiNullClass);
KT_DEFINE_TYPE(KtDSTDataBufferAsset, "DSTDataBufAsset", &KtDSTAsset::s_typeInfo);

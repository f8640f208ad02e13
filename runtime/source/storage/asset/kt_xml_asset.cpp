// The XML document asset's type record.
#include "storage/asset/kt_xml_asset.h"

KT_DEFINE_TYPE(KtXmlAsset, "XmlAsset", &KtDSTAsset::s_typeInfo);

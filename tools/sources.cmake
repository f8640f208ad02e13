# Tool programs, one a line.
kt_add_tool(kt_xml_to_bxml SOURCES kt_xml_to_bxml.cpp AREAS kt_base)
kt_add_tool(kt_gamevalue_pack SOURCES kt_gamevalue_pack.cpp AREAS game_framework kt_base LIBS kt_gamevalue_writer)

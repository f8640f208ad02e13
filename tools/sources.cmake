# Tool programs, one a line.
kt_add_tool(kt_xml_to_bxml SOURCES kt_xml_to_bxml.cpp AREAS kt_base)

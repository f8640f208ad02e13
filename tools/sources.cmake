# Tool programs, one a line.
kt_add_tool(kt_xml_to_bxml SOURCES kt_xml_to_bxml.cpp AREAS kt_base)
# The bundle builder is shared with the tests and benchmarks.
add_library(kt_bundle_builder STATIC kt_bundle_builder.cpp)
target_include_directories(kt_bundle_builder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(kt_bundle_builder PRIVATE $<TARGET_PROPERTY:kt_base,INTERFACE_INCLUDE_DIRECTORIES>)
kt_add_tool(kt_bundle_writer SOURCES kt_bundle_writer.cpp AREAS kt_base LIBS kt_bundle_builder)
kt_add_tool(kt_gamevalue_pack SOURCES kt_gamevalue_pack.cpp AREAS game_framework kt_world kt_platform kt_storage kt_base LIBS kt_gamevalue_writer)

# Sources of kt_devtools, one a line, sorted; the host-link messages are generated below.
target_sources(kt_devtools PRIVATE
  source/devtools/kt_debug_tty.cpp
  source/devtools/kt_devtools_area.cpp
  source/devtools/kt_dnet_byte_ring.cpp
  source/devtools/kt_dnet_channel.cpp
  source/devtools/kt_dnet_file_streamer_module.cpp
  source/devtools/kt_dnet_header.cpp
  source/devtools/kt_dnet_queue.cpp
  source/devtools/kt_dnet_service.cpp
  source/devtools/kt_live_edit_link.cpp
  source/devtools/kt_memory_tracker.cpp
)

# The .proto files become C at build time with protoc-c; the output stays in the build tree
# and is included as "devtools/proto/<name>.pb-c.h".
set(KT_DEVTOOLS_PROTOS
  general
  live_edit
  live_edit_particles
  tracker
  tty
  variant
)
set(kt_proto_in ${CMAKE_CURRENT_SOURCE_DIR}/source/devtools/proto)
set(kt_proto_out ${CMAKE_CURRENT_BINARY_DIR}/generated/devtools/proto)
file(MAKE_DIRECTORY ${kt_proto_out})
foreach(proto IN LISTS KT_DEVTOOLS_PROTOS)
  add_custom_command(
    OUTPUT ${kt_proto_out}/${proto}.pb-c.c ${kt_proto_out}/${proto}.pb-c.h
    COMMAND ${KT_PROTOC_C} --c_out=${kt_proto_out} -I ${kt_proto_in} ${kt_proto_in}/${proto}.proto
    # live_edit imports variant: any edit of the set regenerates the whole set
    DEPENDS ${kt_proto_in}/${proto}.proto ${kt_proto_in}/variant.proto
    COMMENT "protoc-c ${proto}.proto"
    VERBATIM)
  target_sources(kt_devtools PRIVATE ${kt_proto_out}/${proto}.pb-c.c ${kt_proto_out}/${proto}.pb-c.h)
endforeach()
target_include_directories(kt_devtools PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)

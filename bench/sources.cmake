# Benchmark programs, one a line.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(Boost REQUIRED)
kt_add_bench(bench_ai_drivers SOURCES bench_ai_drivers.cpp
  AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base
  LIBS kt_kart_circuit)
# An analytics event with its SubEventID beside snprintf and OpenSSL MD5.
kt_add_bench(bench_analytics_events SOURCES bench_analytics_events.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS OpenSSL::Crypto)
kt_add_bench(bench_animation SOURCES bench_animation.cpp AREAS kt_logic kt_world kt_platform kt_storage kt_base)
# The animation bench builds its clip with the package builder the tools and tests share.
target_include_directories(bench_animation PRIVATE ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/tests)
kt_add_bench(bench_attachments SOURCES bench_attachments.cpp AREAS kt_world kt_storage kt_base LIBS Eigen3::Eigen)
kt_add_bench(bench_big_integer SOURCES bench_big_integer.cpp AREAS kt_base LIBS OpenSSL::Crypto)
kt_add_bench(bench_bounds_tree SOURCES bench_bounds_tree.cpp AREAS kt_world kt_storage kt_base LIBS Boost::headers)
kt_add_bench(bench_bundle_loader SOURCES bench_bundle_loader.cpp AREAS kt_storage kt_base LIBS kt_bundle_builder)
# The car simulation beside Bullet's raycast vehicles.
kt_add_bench(bench_car_step SOURCES bench_car_step.cpp AREAS kt_physics kt_render kt_storage kt_base LIBS PkgConfig::BULLET)
target_compile_definitions(bench_car_step PRIVATE KOVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The karts' race and state messages beside protobuf-c with the same fields (its C generated at
# build time), and the transport's packet writer.
pkg_check_modules(KT_PROTOBUF_C REQUIRED IMPORTED_TARGET libprotobuf-c)
set(kt_bench_proto_out ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${kt_bench_proto_out})
add_custom_command(
  OUTPUT ${kt_bench_proto_out}/race_messages.pb-c.c ${kt_bench_proto_out}/race_messages.pb-c.h
  COMMAND ${KT_PROTOC_C} --c_out=${kt_bench_proto_out} -I ${CMAKE_CURRENT_SOURCE_DIR}/proto
    ${CMAKE_CURRENT_SOURCE_DIR}/proto/race_messages.proto
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/proto/race_messages.proto
  COMMENT "protoc-c race_messages.proto"
  VERBATIM)
kt_add_bench(bench_kart_net_messages SOURCES bench_kart_net_messages.cpp bench_network_messages.cpp ${kt_bench_proto_out}/race_messages.pb-c.c
  AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base
  LIBS PkgConfig::KT_PROTOBUF_C)
target_include_directories(bench_kart_net_messages PRIVATE ${kt_bench_proto_out})
# Twelve karts round the test track beside Bullet's raycast vehicles on the same circuit.
kt_add_bench(bench_kart_step SOURCES bench_kart_step.cpp
  AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base
  LIBS PkgConfig::BULLET kt_kart_circuit)
target_include_directories(bench_kart_step PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/kart)
kt_add_bench(bench_frame_loop SOURCES bench_frame_loop.cpp AREAS kt_gfx kt_devtools kt_platform kt_storage kt_base)
target_compile_definitions(bench_frame_loop PRIVATE KOVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
kt_add_bench(bench_frustum SOURCES bench_frustum.cpp AREAS kt_base)
kt_add_bench(bench_game_values SOURCES bench_game_values.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS kt_gamevalue_writer)
kt_add_bench(bench_gfx_device SOURCES bench_gfx_device.cpp AREAS kt_gfx kt_platform kt_base)
# The game's box overlap and transform blending beside FCL's OBB test and GLM's slerp and mix.
pkg_check_modules(KT_FCL REQUIRED IMPORTED_TARGET fcl)
kt_add_bench(bench_game_utils SOURCES bench_game_utils.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS PkgConfig::KT_FCL Eigen3::Eigen)
kt_add_bench(bench_hud SOURCES bench_hud.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base)
target_include_directories(bench_hud PRIVATE ${PROJECT_SOURCE_DIR}/tests)
kt_add_bench(bench_heap_containers SOURCES bench_heap_containers.cpp AREAS kt_base)
kt_add_bench(bench_jpeg_decode SOURCES bench_jpeg_decode.cpp AREAS kt_gfx kt_platform kt_base LIBS JPEG::JPEG)
kt_add_bench(bench_jobs SOURCES bench_jobs.cpp AREAS kt_base)
kt_add_bench(bench_memory_tracker SOURCES bench_memory_tracker.cpp AREAS kt_devtools kt_base)
pkg_check_modules(KT_SIGC REQUIRED IMPORTED_TARGET sigc++-2.0)
kt_add_bench(bench_message_bus SOURCES bench_message_bus.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS PkgConfig::KT_SIGC)
kt_add_bench(bench_messaging SOURCES bench_messaging.cpp AREAS kt_base)
# Particle sorting and simulation beside std::sort and GLM, and a frame on 1 and 4 workers.
# One frame of physics smoothing for 11 remote karts beside the same quaternion work in Eigen.
kt_add_bench(bench_net_smoothing SOURCES bench_net_smoothing.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS Eigen3::Eigen)
# The online payloads beside msgpack-c packing and unpacking an equivalent map.
pkg_check_modules(KT_MSGPACK REQUIRED IMPORTED_TARGET msgpack)
kt_add_bench(bench_online_payload SOURCES bench_online_payload.cpp AREAS kt_online kt_base LIBS PkgConfig::KT_MSGPACK)
kt_add_bench(bench_particles SOURCES bench_particles.cpp AREAS kt_render kt_gfx kt_platform kt_base)
kt_add_bench(bench_physics_rag_doll SOURCES bench_physics_rag_doll.cpp AREAS kt_physics kt_render kt_storage kt_base LIBS PkgConfig::BULLET)
kt_add_bench(bench_physics_bodies SOURCES bench_physics_bodies.cpp AREAS kt_physics kt_render kt_storage kt_base LIBS PkgConfig::BULLET)
kt_add_bench(bench_physics_collision SOURCES bench_physics_collision.cpp AREAS kt_physics kt_render kt_storage kt_base LIBS PkgConfig::BULLET)
kt_add_bench(bench_physics_convex SOURCES bench_physics_convex.cpp AREAS kt_physics kt_render kt_storage kt_base LIBS PkgConfig::BULLET)
kt_add_bench(bench_physics_pile SOURCES bench_physics_pile.cpp AREAS kt_physics kt_render kt_storage kt_base LIBS PkgConfig::BULLET)
kt_add_bench(bench_physics_track SOURCES bench_physics_track.cpp AREAS kt_physics kt_render kt_storage kt_base LIBS PkgConfig::BULLET kt_physics_cook)
kt_add_bench(bench_physics_pool SOURCES bench_physics_pool.cpp AREAS kt_physics kt_render kt_storage kt_base)
kt_add_bench(bench_pools SOURCES bench_pools.cpp AREAS kt_base LIBS OpenSSL::Crypto)
# The steering velocity law beside the same law on Eigen's vectors; route steering of 30 projectiles.
kt_add_bench(bench_projectile_flight SOURCES bench_projectile_flight.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS kt_track_package_builder PkgConfig::BULLET)
kt_add_bench(bench_projectile_steering SOURCES bench_projectile_steering.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS Eigen3::Eigen kt_kart_circuit)
target_include_directories(bench_projectile_steering PRIVATE ${PROJECT_SOURCE_DIR}/tools)
# A four-pass post-process instance against a plain GL loop issuing the same calls.
kt_add_bench(bench_post_process SOURCES bench_post_process.cpp AREAS kt_render kt_gfx kt_platform kt_base)
target_include_directories(bench_post_process PRIVATE ${PROJECT_SOURCE_DIR}/tools)
kt_add_bench(bench_properties SOURCES bench_properties.cpp AREAS kt_world kt_storage kt_base)
# A whole race: the kova program's sample race with its worker map, beside the same race inline.
kt_add_bench(bench_race SOURCES bench_race.cpp AREAS kt_base)
target_compile_definitions(bench_race PRIVATE KOVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KOVA_PROGRAM="$<TARGET_FILE:kova>")
add_dependencies(bench_race kova)
kt_add_bench(bench_random SOURCES bench_random.cpp AREAS kt_base)
kt_add_bench(bench_render_channel SOURCES bench_render_channel.cpp AREAS kt_render kt_gfx kt_platform kt_base)
# The command-buffer player against a plain loop of device calls issuing the same draws.
kt_add_bench(bench_render_commands SOURCES bench_render_commands.cpp AREAS kt_render kt_gfx kt_platform kt_base)
kt_add_bench(bench_render_pools SOURCES bench_render_pools.cpp AREAS kt_render kt_gfx kt_platform kt_base)
find_package(TBB REQUIRED)
# The save layers beside zlib and OpenSSL; the save text's parser beside jsoncpp on the same tree as JSON.
pkg_check_modules(KT_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
kt_add_bench(bench_save_file SOURCES bench_save_file.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS OpenSSL::Crypto ZLIB::ZLIB PkgConfig::KT_JSONCPP)
kt_add_bench(bench_script_coroutines SOURCES bench_script_coroutines.cpp AREAS kt_logic kt_world kt_platform kt_storage kt_base)
kt_add_bench(bench_render_flush SOURCES bench_render_flush.cpp AREAS kt_world kt_storage kt_base LIBS TBB::tbb)
kt_add_bench(bench_render_frame SOURCES bench_render_frame.cpp AREAS kt_render kt_gfx kt_platform kt_base)
kt_add_bench(bench_render_lights SOURCES bench_render_lights.cpp AREAS kt_render kt_gfx kt_platform kt_base)
# A frame of 1,000 models made from written assets, drawn by the renderer beside a plain GL loop.
kt_add_bench(bench_render_model_frame SOURCES bench_render_model_frame.cpp AREAS kt_render kt_gfx kt_platform kt_base)
target_include_directories(bench_render_model_frame PRIVATE ${PROJECT_SOURCE_DIR}/tools)
# New models' visibility and skin palettes; the model resources come from the tests' builder.
kt_add_bench(bench_render_models SOURCES bench_render_models.cpp AREAS kt_render kt_gfx kt_platform kt_base LIBS Eigen3::Eigen)
# A cascade camera's fit and the spot scheduler's priorities beside the same work in glm.
kt_add_bench(bench_shadows SOURCES bench_shadows.cpp AREAS kt_render kt_gfx kt_platform kt_base)
kt_add_bench(bench_skeleton_poses SOURCES bench_skeleton_poses.cpp AREAS kt_render kt_gfx kt_platform kt_base LIBS Eigen3::Eigen)
target_include_directories(bench_render_models PRIVATE ${PROJECT_SOURCE_DIR}/tests)
kt_add_bench(bench_storage_codecs SOURCES bench_storage_codecs.cpp AREAS kt_storage kt_base LIBS OpenSSL::Crypto LibLZMA::LibLZMA ZLIB::ZLIB)
kt_add_bench(bench_storage_io SOURCES bench_storage_io.cpp AREAS kt_storage kt_base)
# Segment length and closest parameter beside GSL, the inverse beside Eigen, slerp beside GLM.
pkg_check_modules(GSL REQUIRED IMPORTED_TARGET gsl)
kt_add_bench(bench_splines SOURCES bench_splines.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS Eigen3::Eigen PkgConfig::GSL)
kt_add_bench(bench_string SOURCES bench_string.cpp AREAS kt_base)
kt_add_bench(bench_sync SOURCES bench_sync.cpp AREAS kt_base)
kt_add_bench(bench_track_collision SOURCES bench_track_collision.cpp AREAS kt_physics_components kt_logic kt_physics kt_render kt_world kt_platform kt_storage kt_base LIBS kt_track_package_builder PkgConfig::BULLET)
kt_add_bench(bench_track_space SOURCES bench_track_space.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS Boost::headers)
# The text of 1,000 bound labels beside {fmt} formatting the same values.
find_package(fmt REQUIRED)
kt_add_bench(bench_ui_labels SOURCES bench_ui_labels.cpp AREAS kt_ui kt_base LIBS fmt::fmt)
target_include_directories(bench_ui_labels PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# A frame's draw and bounds walk over 6,000 UI elements beside the same products as glm loops.
kt_add_bench(bench_ui_elements SOURCES bench_ui_elements.cpp AREAS kt_ui kt_base)
# Element packages load beside pugixml reading the same tree; the package is written with the tests' writer.
kt_add_bench(bench_ui_packages SOURCES bench_ui_packages.cpp AREAS kt_ui kt_base LIBS PkgConfig::PUGIXML)
target_include_directories(bench_ui_packages PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# UI node factories beside Boost.Pool's object_pool and malloc; shared texts beside std::string.
kt_add_bench(bench_ui_pools SOURCES bench_ui_pools.cpp AREAS kt_ui kt_base LIBS Boost::headers)
target_include_directories(bench_ui_pools PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# UI signals queued and dispatched over a wired tree beside libsigc++ calling the same receivers.
# Dear ImGui's draw lists are the anchor of the UI renderer's frame (the static library Debian ships).
pkg_check_modules(KT_IMGUI REQUIRED IMPORTED_TARGET imgui)
kt_add_bench(bench_ui_render_frame SOURCES bench_ui_render_frame.cpp AREAS kt_ui kt_base LIBS PkgConfig::KT_IMGUI)
target_include_directories(bench_ui_render_frame PRIVATE ${PROJECT_SOURCE_DIR}/tools)
kt_add_bench(bench_ui_sortable SOURCES bench_ui_sortable.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base)
kt_add_bench(bench_ui_text_layout SOURCES bench_ui_text_layout.cpp AREAS kt_ui kt_base LIBS PkgConfig::KT_IMGUI)
target_include_directories(bench_ui_text_layout PRIVATE ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/tests)
kt_add_bench(bench_ui_signals SOURCES bench_ui_signals.cpp AREAS kt_ui kt_base LIBS PkgConfig::KT_SIGC)
target_include_directories(bench_ui_signals PRIVATE ${PROJECT_SOURCE_DIR}/tests)
kt_add_bench(bench_utf8 SOURCES bench_utf8.cpp AREAS kt_base)
kt_add_bench(bench_world_objects SOURCES bench_world_objects.cpp AREAS kt_world kt_storage kt_base)
kt_add_bench(bench_volume SOURCES bench_volume.cpp AREAS kt_storage kt_base LIBS kt_volume_builder OpenSSL::Crypto ZLIB::ZLIB)
kt_add_bench(bench_xml SOURCES bench_xml.cpp AREAS kt_base LIBS EXPAT::EXPAT)
# Event-graph signals beside direct calls; the graph comes from the tools' builder.
kt_add_bench(bench_event_graph SOURCES bench_event_graph.cpp AREAS kt_logic kt_world kt_platform kt_storage kt_base)
target_include_directories(bench_event_graph PRIVATE ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/tests)
# Draw sort keys packed and sorted beside std::sort with a field-by-field comparator.
kt_add_bench(bench_sort_keys SOURCES bench_sort_keys.cpp AREAS kt_render kt_gfx kt_platform kt_base)
# The transport between two loopback sockets beside ENet (bench only), and one busy update; 16 KB
# messages in fragments through the message wire beside ENet, and local delivery.
pkg_check_modules(KT_ENET REQUIRED IMPORTED_TARGET libenet)
kt_add_bench(bench_network_message_wire SOURCES bench_network_message_wire.cpp
  AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base
  LIBS PkgConfig::KT_ENET)
kt_add_bench(bench_network_transport SOURCES bench_network_transport.cpp
  AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base
  LIBS PkgConfig::KT_ENET)
# The 72 unlock monitors fed a 12-kart race's records through the bus, beside libsigc++ signals
# calling the same monitors.
kt_add_bench(bench_unlock_monitors SOURCES bench_unlock_monitors.cpp AREAS game_frontend kt_physics_components kt_logic kt_physics kt_render kt_gfx kt_devtools kt_world kt_platform kt_storage kt_base LIBS PkgConfig::KT_SIGC)

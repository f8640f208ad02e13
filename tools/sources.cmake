# Tool programs, one a line.
kt_add_tool(kt_xml_to_bxml SOURCES kt_xml_to_bxml.cpp AREAS kt_base)
# The sample's string tables: kt_language_pack data/localisation/language_eng.txt data/localisation/language_eng.lng
# (and the same for "ger"); it borrows the tests' table builder.
kt_add_tool(kt_language_pack SOURCES kt_language_pack.cpp AREAS kt_world kt_platform kt_storage kt_base)
target_include_directories(kt_language_pack PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The test track's track-space and spline files, from one centre line.
kt_add_tool(kt_test_track_writer SOURCES kt_test_track_writer.cpp AREAS game_ui kt_gfx kt_platform kt_base)
# The audio tables of main.txt and the sample banks: kt_audio_tables_writer data/gamevalues/main.txt data/sound
kt_add_tool(kt_audio_tables_writer SOURCES kt_audio_tables_writer.cpp AREAS kt_platform kt_base)
# The bundle builder is shared with the tests and benchmarks.
add_library(kt_bundle_builder STATIC kt_bundle_builder.cpp)
target_include_directories(kt_bundle_builder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(kt_bundle_builder PRIVATE $<TARGET_PROPERTY:kt_base,INTERFACE_INCLUDE_DIRECTORIES>)
kt_add_tool(kt_bundle_writer SOURCES kt_bundle_writer.cpp AREAS kt_base LIBS kt_bundle_builder)
kt_add_tool(kt_gamevalue_pack SOURCES kt_gamevalue_pack.cpp AREAS game_framework kt_physics_components kt_logic kt_physics kt_render kt_world kt_platform kt_storage kt_base LIBS kt_gamevalue_writer)
# The volume builder is shared with the tests, the benchmarks and the fuzz seeds.
add_library(kt_volume_builder STATIC kt_volume_builder.cpp)
target_include_directories(kt_volume_builder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(kt_volume_builder PRIVATE $<TARGET_PROPERTY:kt_storage,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:kt_base,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(kt_volume_builder PUBLIC ZLIB::ZLIB)
kt_add_tool(kt_volume_writer SOURCES kt_volume_writer.cpp AREAS kt_storage kt_base LIBS kt_volume_builder)
# The sample data as a storage volume (text deflated, the rest encrypted), for kova in volume mode.
file(GLOB_RECURSE KT_SAMPLE_DATA_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
set(KT_SAMPLE_VOLUME ${PROJECT_BINARY_DIR}/volume/ios_000.qvf)
add_custom_command(OUTPUT ${KT_SAMPLE_VOLUME}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/volume
  COMMAND kt_volume_writer --kind mixed ${PROJECT_SOURCE_DIR}/data ${PROJECT_BINARY_DIR}/volume ios_000.qvf
  DEPENDS kt_volume_writer ${KT_SAMPLE_DATA_FILES}
  COMMENT "Making the sample data volume ios_000.qvf")
add_custom_target(kt_sample_volume ALL DEPENDS ${KT_SAMPLE_VOLUME})
# The handling file writer walks the car simulation's entry table; shared with the tests.
add_library(kt_handling_writer STATIC vehicle/kt_handling_file_writer.cpp)
target_include_directories(kt_handling_writer PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(kt_handling_writer PUBLIC $<TARGET_PROPERTY:kt_physics,INTERFACE_INCLUDE_DIRECTORIES>)
# The entry table comes from the physics library's car simulation.
kt_add_tool(kt_handling_pack SOURCES kt_handling_pack.cpp AREAS kt_physics kt_render kt_gfx kt_platform kt_storage kt_base
  LIBS kt_handling_writer)
# The animation assets' writer borrows the package builder's test-support writer.
kt_add_tool(kt_anim_pack SOURCES kt_anim_pack.cpp AREAS kt_base LIBS kt_bundle_builder)
target_include_directories(kt_anim_pack PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The track collision package and rigid-body model builders are shared with the tests and the
# benchmarks.
add_library(kt_track_package_builder STATIC kt_track_package_builder.cpp kt_rigid_body_model_builder.cpp)
target_include_directories(kt_track_package_builder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kt_track_package_builder PUBLIC kt_physics_cook)
kt_add_tool(kt_track_package_writer SOURCES kt_track_package_writer.cpp LIBS kt_track_package_builder)
kt_add_tool(kt_rigid_body_model_writer SOURCES kt_rigid_body_model_writer.cpp LIBS kt_track_package_builder)
# Cooked physics blocks (meshes, terrain) from triangle soups, for the tests and the benchmarks.
add_library(kt_physics_cook STATIC physics/kt_physics_cook.cpp)
target_include_directories(kt_physics_cook PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/physics)
# The karts' test track (circuit, ground package, materials, kart template, start grid, visibility set, track space), kept
# in data/tracks/kart_test and carried by the bundle "track_kart_test". The build writes it into its own folder, never into
# the source tree (two configurations building at once would read each other's half-written files); a test compares the
# two, and after a change to the writer `kt_kart_track_writer data/tracks/kart_test` rewrites the kept copy (the shortcut
# gate's barrier: `kt_rigid_body_model_writer data/tracks/kart_test/gate_barrier.pyrb gate_barrier gateBody gateShape 4 1.5 0.3 GATE`).
add_library(kt_kart_circuit STATIC kt_kart_circuit.cpp)
target_include_directories(kt_kart_circuit PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kt_kart_circuit PUBLIC kt_physics_cook)
kt_add_tool(kt_kart_track_writer SOURCES kt_kart_track_assets.cpp kt_kart_track_grid.cpp kt_kart_track_placement.cpp kt_kart_track_writer.cpp LIBS kt_kart_circuit kt_track_package_builder)
# the drawn assets' state words come from the device's enumerations
target_include_directories(kt_kart_track_writer PRIVATE $<TARGET_PROPERTY:kt_gfx,INTERFACE_INCLUDE_DIRECTORIES>)
# the clip slab's animation comes from the animation assets' builder (tests/support's value packages)
target_include_directories(kt_kart_track_writer PRIVATE ${PROJECT_SOURCE_DIR}/tests $<TARGET_PROPERTY:kt_base,INTERFACE_INCLUDE_DIRECTORIES>)
set(KT_KART_TRACK_DIR ${PROJECT_BINARY_DIR}/generated/tracks/kart_test)
set(KT_KART_TRACK_FILES ${KT_KART_TRACK_DIR}/circuit.terrain ${KT_KART_TRACK_DIR}/ground.pak ${KT_KART_TRACK_DIR}/circuit.pak
  ${KT_KART_TRACK_DIR}/materials.xml ${KT_KART_TRACK_DIR}/templates.xml ${KT_KART_TRACK_DIR}/instances.xml ${KT_KART_TRACK_DIR}/race.xml
  ${KT_KART_TRACK_DIR}/splinejump.xml ${KT_KART_TRACK_DIR}/drivers.xml ${KT_KART_TRACK_DIR}/circuit.pvs
  ${KT_KART_TRACK_DIR}/circuit_pvs.info ${KT_KART_TRACK_DIR}/scenery.xml ${KT_KART_TRACK_DIR}/trackspace.xml
  ${KT_KART_TRACK_DIR}/splines.xml ${KT_KART_TRACK_DIR}/ai_splines.xml ${KT_KART_TRACK_DIR}/mover_templates.xml
  ${KT_KART_TRACK_DIR}/movers.xml ${KT_KART_TRACK_DIR}/rail_path.xml ${KT_KART_TRACK_DIR}/wops_race.xml
  ${KT_KART_TRACK_DIR}/wops_perf_low.xml ${KT_KART_TRACK_DIR}/wops_perf_high.xml
  ${KT_KART_TRACK_DIR}/wops_refuel.xml ${KT_KART_TRACK_DIR}/wops_gates.xml ${KT_KART_TRACK_DIR}/wops_trophies.xml
  ${KT_KART_TRACK_DIR}/pickups.xml ${KT_KART_TRACK_DIR}/grid_templates.xml ${KT_KART_TRACK_DIR}/grid.xml
  ${KT_KART_TRACK_DIR}/gameplay_templates.xml ${KT_KART_TRACK_DIR}/gameplay.xml ${KT_KART_TRACK_DIR}/gate_barrier.pyrb
  ${KT_KART_TRACK_DIR}/pit_templates.xml ${KT_KART_TRACK_DIR}/pit.xml
  ${KT_KART_TRACK_DIR}/camera_templates.xml ${KT_KART_TRACK_DIR}/cameras.xml
  ${KT_KART_TRACK_DIR}/slide_keys.dat ${KT_KART_TRACK_DIR}/slide_keys.info ${KT_KART_TRACK_DIR}/slide_clip.info)
# The drawn assets: the material type, materials, buffers, mesh groups and models, data and blob each.
foreach(asset plain_type road_material grass_material kart_material circuit_vertices circuit_indices circuit_meshes
        circuit_model kart_vertices kart_indices kart_meshes kart_model tyre_material marker_material suit_material
        helmet_material wheel_meshes driver_meshes bubble_material bubble_vertices bubble_indices bubble_meshes
        bubble_model slab_model glow_type trap_material trap_vertices trap_meshes trap_model star_type star_material
        star_vertices star_meshes star_model kart_type paint_red_material paint_blue_material paint_orange_material
        paint_gold_material paint_white_material paint_cyan_material paint_violet_material paint_pink_material
        pickup_pad_material pickup_pad_vertices pickup_pad_meshes pickup_button_material pickup_button_vertices
        pickup_button_meshes pickup_model ricochet_weapon_material ricochet_weapon_vertices ricochet_weapon_meshes ricochet_weapon_model homing_weapon_material homing_weapon_vertices
        homing_weapon_meshes homing_weapon_model energy_weapon_material energy_weapon_vertices energy_weapon_meshes energy_weapon_model
        balloon_weapon_material balloon_weapon_vertices balloon_weapon_meshes balloon_weapon_model
        shockwave_weapon_material shockwave_weapon_vertices shockwave_weapon_meshes shockwave_weapon_model
        rain_cloud_weapon_material rain_cloud_weapon_vertices rain_cloud_weapon_meshes rain_cloud_weapon_model
        safety_car_weapon_material safety_car_weapon_vertices safety_car_weapon_meshes safety_car_weapon_model)
  list(APPEND KT_KART_TRACK_FILES ${KT_KART_TRACK_DIR}/${asset}.dat ${KT_KART_TRACK_DIR}/${asset}.info)
endforeach()
add_custom_command(OUTPUT ${KT_KART_TRACK_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KT_KART_TRACK_DIR}
  COMMAND kt_kart_track_writer ${KT_KART_TRACK_DIR}
  COMMAND kt_rigid_body_model_writer ${KT_KART_TRACK_DIR}/gate_barrier.pyrb gate_barrier gateBody gateShape 4 1.5 0.3 GATE
  DEPENDS kt_kart_track_writer kt_rigid_body_model_writer
  COMMENT "Writing the karts' test track into the build folder")
add_custom_target(kt_kart_track ALL DEPENDS ${KT_KART_TRACK_FILES})
# Event-graph assets from their text descriptions (the builder borrows the test-support package writer).
kt_add_tool(kt_event_graph_pack SOURCES kt_event_graph_pack.cpp AREAS kt_base)
target_include_directories(kt_event_graph_pack PRIVATE ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
# The sample animation networks (kt_anim_kit_pack anim/walker_network.txt anim/walker.mrnw, and the
# karts' network and rig: kt_anim_kit_pack anim/kart_network.txt anim/kart.mrnw, and the drivers':
# kt_anim_kit_pack anim/driver_network.txt anim/driver.mrnw; the safety car's and its driver's:
# kt_anim_kit_pack anim/safety_car_network.txt anim/safety_car.mrnw, kt_anim_kit_pack
# anim/safety_car_driver_network.txt anim/safety_car_driver.mrnw).
kt_add_tool(kt_anim_kit_pack SOURCES kt_anim_kit_pack.cpp AREAS kt_base)
# The sample post-process resources (shaders and "PP" descriptions) and the shadow system's
# shaders the renderer loads at start-up: kt_post_process_writer data/shaders
# data/renderer_scripts/post_process.pack
kt_add_tool(kt_post_process_writer SOURCES kt_post_process_writer.cpp AREAS kt_base)
# The scene settings of the stand-in pipeline (its shadow maps):
# kt_scene_settings_writer data/renderer_scripts/scene_settings.rend
kt_add_tool(kt_scene_settings_writer SOURCES kt_scene_settings_writer.cpp AREAS kt_base)
# The particle materials and the sample particle pack the renderer module loads:
# kt_particle_pack_writer data/shaders data/materials/particle_materials.pack data/particles/default.ppk
kt_add_tool(kt_particle_pack_writer SOURCES kt_particle_pack_writer.cpp AREAS kt_gfx kt_base)
# The colours of a dumped frame at given points, for the program's frame tests.
find_package(PNG REQUIRED)
kt_add_tool(kt_frame_probe SOURCES kt_frame_probe.cpp AREAS kt_base LIBS PNG::PNG)
# The frame tests start it once a query, a few hundred times a case: without the sanitizers'
# start-up (six times the CPU of its work) a call costs a seventh. It reads only kova's own dumps,
# through libpng, and kova itself stays sanitized.
target_compile_options(kt_frame_probe PRIVATE -fno-sanitize=all)
target_link_options(kt_frame_probe PRIVATE -fno-sanitize=all)
# The effects' plain materials (ribbon, skid mark, blob) from the sample shaders, as the pack the
# effect drawers load: kt_effect_material_writer data/shaders data/materials/effect_materials.pack
kt_add_tool(kt_effect_material_writer SOURCES kt_effect_material_writer.cpp AREAS kt_gfx kt_base)
# The sample front end's UI packages: kt_ui_package_pack data/ui
kt_add_tool(kt_ui_package_pack SOURCES
  kt_ui_hud_screens.cpp
  kt_ui_package_pack.cpp
  kt_ui_picture_shapes.cpp
  kt_ui_screens_backdrop.cpp
  kt_ui_screens_drivers.cpp
  kt_ui_screens_front_end.cpp
  kt_ui_screens_pages.cpp
  kt_ui_screens_reels.cpp
  kt_ui_screens_results.cpp
  kt_ui_screens_settings.cpp
  kt_ui_screens_shop.cpp
  kt_ui_screens_custom_event.cpp
  AREAS kt_base)
target_include_directories(kt_ui_package_pack PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/game
                                                      $<TARGET_PROPERTY:kt_gfx,INTERFACE_INCLUDE_DIRECTORIES>)
# The UI fonts, rasterised by FreeType (libfreetype-dev) from DejaVu Sans (fonts-dejavu-core):
# kt_ui_font_raster /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf NAME PIXELS GROUP_ID data/ui
find_package(Freetype)
if(FREETYPE_FOUND)
  kt_add_tool(kt_ui_font_raster SOURCES kt_ui_font_raster.cpp LIBS Freetype::Freetype)
endif()
# A save's text out of its layers and back (program cases prepare a profile from a played one).
kt_add_tool(kt_save_text SOURCES kt_save_text.cpp AREAS game_framework kt_physics_components kt_logic kt_physics kt_render kt_world kt_platform kt_storage kt_base)

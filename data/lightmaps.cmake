# The lightmap files of the demo battles' arena: lmbake opens the arena of
# the first battle of map 149 headless on EGL (llvmpipe) and bakes its files
# bin/lightmaps/<arena> into the data folder, in preview quality, after
# everything the arena shows has been built.
if(TARGET lmbake)
  set(lightmap_stamp ${CMAKE_BINARY_DIR}/demo_lightmaps.stamp)
  add_custom_command(
    OUTPUT ${lightmap_stamp}
    COMMAND ${CMAKE_COMMAND} -E env LP_NUM_THREADS=2 $<TARGET_FILE:lmbake> ${CMAKE_BINARY_DIR}/data 149 ${lightmap_stamp}
    DEPENDS lmbake ${record_database} ${model_stamp} ${object_model_stamp} ${texture_stamp} ${object_texture_stamp}
      ${demo_stamp} ${terrain_outputs} ${font_outputs} ${particle_stamp} ${light_stamp}
    COMMENT "Baking the lightmaps of the demo battles' arena"
    VERBATIM)
  add_custom_target(demo_lightmaps ALL DEPENDS ${lightmap_stamp})
endif()
if(TARGET test_lightmaps_demo_lightmap_files_test AND TARGET demo_lightmaps)
  add_dependencies(test_lightmaps_demo_lightmap_files_test demo_lightmaps)
endif()
if(TARGET test_screens_combat_arena_over_gl_test AND TARGET demo_lightmaps)
  add_dependencies(test_screens_combat_arena_over_gl_test demo_lightmaps)
endif()

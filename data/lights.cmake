# The demo's animated lights: lightc compiles lights/lights.txt into the
# "Lights" files bin/Lights/<record> of the data folder.
set(light_description ${CMAKE_CURRENT_SOURCE_DIR}/lights/lights.txt)
set(light_stamp ${CMAKE_BINARY_DIR}/demo_lights.stamp)
add_custom_command(
  OUTPUT ${light_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data/bin/Lights
  COMMAND lightc ${light_description} -o ${CMAKE_BINARY_DIR}/data/bin/Lights
  COMMAND ${CMAKE_COMMAND} -E touch ${light_stamp}
  DEPENDS lightc ${light_description}
  COMMENT "Compiling the demo lights"
  VERBATIM)
add_custom_target(demo_lights ALL DEPENDS ${light_stamp})
if(TARGET test_scene_demo_lights_test)
  add_dependencies(test_scene_demo_lights_test demo_lights demo_records)
endif()

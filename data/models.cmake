# The demo data's model files: the model compiler makes every geometry,
# skeleton and animation file that the demo records name from the procedural
# description models/demo_models.txt, into bin/Geometries, bin/Skeletons and
# bin/Animations of the data folder (loose files named by record number),
# and beside every model its collision shapes into bin/AIGeometries.
set(model_description ${CMAKE_CURRENT_SOURCE_DIR}/models/demo_models.txt)
set(model_stamp ${CMAKE_BINARY_DIR}/demo_models.stamp)
add_custom_command(
  OUTPUT ${model_stamp}
  COMMAND modelc demo ${model_description} -o ${CMAKE_BINARY_DIR}/data/bin
  COMMAND ${CMAKE_COMMAND} -E touch ${model_stamp}
  DEPENDS modelc ${model_description}
  COMMENT "Making the demo models"
  VERBATIM)
add_custom_target(demo_models ALL DEPENDS ${model_stamp})
# The tests that read the demo models.
if(TARGET test_tools_modelc_test)
  add_dependencies(test_tools_modelc_test demo_models)
endif()
# The AI map's tests that read the demo figure, the AI geometry files and the demo maps,
# and the picture of the demo rocks drawn with their materials.
foreach(test test_ai_ai_map_test test_ai_demo_world_picking_test test_render_demo_objects_picture_over_gl_test)
  if(TARGET ${test})
    add_dependencies(${test} demo_models demo_records)
  endif()
endforeach()
# The models of the adventure map's objects, from a description of their own;
# every test that waits for the demo models waits for them too.
set(object_model_description ${CMAKE_CURRENT_SOURCE_DIR}/models/objects_advmap.txt)
set(object_model_stamp ${CMAKE_BINARY_DIR}/object_models.stamp)
add_custom_command(
  OUTPUT ${object_model_stamp}
  COMMAND modelc demo ${object_model_description} -o ${CMAKE_BINARY_DIR}/data/bin
  COMMAND ${CMAKE_COMMAND} -E touch ${object_model_stamp}
  DEPENDS modelc ${object_model_description}
  COMMENT "Making the models of the map objects"
  VERBATIM)
add_custom_target(demo_object_models ALL DEPENDS ${object_model_stamp})
add_dependencies(demo_models demo_object_models)

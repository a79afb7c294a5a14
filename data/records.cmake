# The demo data's resource database: every record source under records/ is
# compiled by the record compiler into the loose file demo.gdb of the data
# folder, which the data storage hands to the database while mounting.
file(GLOB record_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/records/*.xml)
list(SORT record_sources)
set(record_database ${CMAKE_BINARY_DIR}/data/demo.gdb)
add_custom_command(
  OUTPUT ${record_database}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND gdbc compile ${record_sources} -o ${record_database}
  DEPENDS gdbc ${record_sources}
  COMMENT "Compiling the demo record sources"
  VERBATIM)
add_custom_target(demo_records ALL DEPENDS ${record_database})
# The compiler's test runs the built tool.
if(TARGET test_tools_gdbc_test)
  add_dependencies(test_tools_gdbc_test gdbc)
endif()
# The scene's test of the demo textures and the materials' tests of the demo
# materials and objects read the textures and their records.
foreach(test test_scene_demo_textures_test test_render_demo_materials_test test_render_demo_objects_picture_over_gl_test)
  if(TARGET ${test})
    add_dependencies(${test} demo_records demo_textures)
  endif()
endforeach()
# The world model's tests that read the compiled database: the demo records
# and maps, the population from map 46, the computer player's weeks on it,
# the demo arenas and their scenery, the map objects on the demo maps, and
# the populated demo worlds saved and loaded.
foreach(stem demo_records demo_maps world_population player_ai_game arena_records arena_scenery adv_map_mon_demo
    adv_map_town_demo demo_world_save combat_run model_records)
  if(TARGET test_world_${stem}_test)
    add_dependencies(test_world_${stem}_test demo_records)
  endif()
endforeach()
# The interface's window trees built from the demo's UI records.
if(TARGET test_ui_window_tree_test)
  add_dependencies(test_ui_window_tree_test demo_records gdbc)
endif()
# The widget records' source round trip, the demo widget screens and the
# demo controls screen.
if(TARGET test_ui_widget_records_test)
  add_dependencies(test_ui_widget_records_test gdbc)
endif()
foreach(test test_widgets_ms_button_test test_widgets_widget_screen_over_gl_test test_widgets_slider_test
    test_widgets_scrollable_container_test test_widgets_list_ctrl_test test_widgets_combo_box_test
    test_widgets_tree_control_test test_widgets_controls_screen_over_gl_test test_widgets_text_widgets_test
    test_widgets_edit_line_test test_widgets_edit_line_clipboard_test test_widgets_text_widgets_over_gl_test
    test_widgets_tab_control_test test_widgets_dialog_over_gl_test)
  if(TARGET ${test})
    add_dependencies(${test} demo_records demo_textures)
  endif()
endforeach()
# The camera and cursor records of the screens.
if(TARGET test_screens_camera_records_test)
  add_dependencies(test_screens_camera_records_test demo_records)
endif()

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
# The world model's test of the demo records reads the compiled database.
if(TARGET test_world_demo_records_test)
  add_dependencies(test_world_demo_records_test demo_records)
endif()
# So does its test of the demo maps.
if(TARGET test_world_demo_maps_test)
  add_dependencies(test_world_demo_maps_test demo_records)
endif()
# And its test of the world's population from map 46.
if(TARGET test_world_world_population_test)
  add_dependencies(test_world_world_population_test demo_records)
endif()
# And the computer player's ten weeks on map 46.
if(TARGET test_world_player_ai_game_test)
  add_dependencies(test_world_player_ai_game_test demo_records)
endif()

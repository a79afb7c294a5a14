# The demo's particle systems: particlec compiles particles/particles.txt
# into the particle files bin/Effects/<record> of the data folder.
set(particle_description ${CMAKE_CURRENT_SOURCE_DIR}/particles/particles.txt)
set(particle_stamp ${CMAKE_BINARY_DIR}/demo_particles.stamp)
add_custom_command(
  OUTPUT ${particle_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data/bin/Effects
  COMMAND particlec ${particle_description} -o ${CMAKE_BINARY_DIR}/data/bin/Effects
  COMMAND ${CMAKE_COMMAND} -E touch ${particle_stamp}
  DEPENDS particlec ${particle_description}
  COMMENT "Compiling the demo particle systems"
  VERBATIM)
add_custom_target(demo_particles ALL DEPENDS ${particle_stamp})
# The particle tests that read the demo data.
foreach(test test_effects_effects_picture_over_gl_test test_scene_sky_picture_over_gl_test)
  if(TARGET ${test})
    add_dependencies(${test} demo_particles demo_records demo_textures)
  endif()
endforeach()

# The demo sounds: made by sox from its own synthesiser into the loose file
# bin/Sounds/<record> of the data folder (a sound record's file is named by
# its number; the records are in records/sounds.xml), 22050 Hz mono WAV,
# repeatable so that every build writes the same bytes.
#   record | sox synth and effect arguments, comma-separated
set(demo_sounds
  "4|synth,0.5,sine,500-1400,fade,0,0.5,0.3"
  "5|synth,0.25,brownnoise,lowpass,900,fade,0,0.25,0.2"
  "6|synth,0.12,brownnoise,lowpass,300,fade,0,0.12,0.08"
  "88|synth,0.9,pluck,520,fade,0,0.9,0.5")
find_program(SOX_PROGRAM sox REQUIRED)
set(sound_outputs)
foreach(entry ${demo_sounds})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 record)
  list(GET fields 1 arguments)
  string(REPLACE "," ";" arguments "${arguments}")
  set(output ${CMAKE_BINARY_DIR}/data/bin/Sounds/${record})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data/bin/Sounds
    COMMAND ${SOX_PROGRAM} -R -n -r 22050 -c 1 -b 16 -t wav ${output} ${arguments}
    COMMENT "Making the demo sound ${record}"
    VERBATIM)
  list(APPEND sound_outputs ${output})
endforeach()
add_custom_target(demo_sounds ALL DEPENDS ${sound_outputs})
add_dependencies(demo_data demo_sounds)

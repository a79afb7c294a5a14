# The demo fonts: the font compiler renders each face at its size into
# bin/Fonts/<font record> and its atlas into bin/Textures/<texture record> of
# the data folder; the records themselves are in records/fonts.xml.
set(demo_fonts
  "System|16|1|9001"
  "Impact|24|2|9002"
  "Courier|16|3|9003")
set(font_outputs)
foreach(entry ${demo_fonts})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 face)
  list(GET fields 1 size)
  list(GET fields 2 record)
  list(GET fields 3 texture)
  set(out_font ${CMAKE_BINARY_DIR}/data/bin/Fonts/${record})
  set(out_texture ${CMAKE_BINARY_DIR}/data/bin/Textures/${texture})
  add_custom_command(
    OUTPUT ${out_font} ${out_texture}
    COMMAND fontc ${face} ${size} ${record} ${texture} ${CMAKE_BINARY_DIR}/data
    DEPENDS fontc
    COMMENT "Rendering the font ${face} ${size}"
    VERBATIM)
  list(APPEND font_outputs ${out_font} ${out_texture})
endforeach()
add_custom_target(demo_fonts ALL DEPENDS ${font_outputs})
# The font tests read the demo fonts and records.
foreach(stem demo_fonts_test text_picture_over_gl_test)
  if(TARGET test_scene2d_${stem})
    add_dependencies(test_scene2d_${stem} demo_fonts demo_records)
  endif()
endforeach()
# The demo controls screen's picture shows its list and combo box texts.
if(TARGET test_widgets_controls_screen_over_gl_test)
  add_dependencies(test_widgets_controls_screen_over_gl_test demo_fonts)
endif()
# The text widgets drawn on EGL use them too.
foreach(test test_widgets_text_widgets_over_gl_test test_widgets_dialog_over_gl_test)
  if(TARGET ${test})
    add_dependencies(${test} demo_fonts)
  endif()
endforeach()

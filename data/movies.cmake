# The demo movies: made by the ffmpeg program from its own test sources into
# Movies/<name>.bik of the data folder (the names the play lists use; the
# contents are WebM or Ogg, which the movie layer reads). The play list
# Movies/Demo.xml is a loose file.
#   name | source | size | frame rate | seconds | codec and container options, comma-separated
set(demo_movies
  "Intro|testsrc|320x240|25|3|-c:v,libvpx,-g,25,-auto-alt-ref,0,-b:v,600k,-f,webm"
  "Banner|testsrc2|600x400|10|2|-c:v,libvpx,-g,10,-auto-alt-ref,0,-b:v,500k,-f,webm"
  "Slides|testsrc|256x192|1|4|-c:v,libtheora,-q:v,7,-f,ogg")
find_program(FFMPEG_PROGRAM ffmpeg REQUIRED)
set(movie_outputs)
foreach(entry ${demo_movies})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(GET fields 2 size)
  list(GET fields 3 rate)
  list(GET fields 4 seconds)
  list(GET fields 5 options)
  string(REPLACE "," ";" options "${options}")
  set(output ${CMAKE_BINARY_DIR}/data/Movies/${name}.bik)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data/Movies
    COMMAND ${FFMPEG_PROGRAM} -hide_banner -loglevel error -y -f lavfi
      -i ${source}=size=${size}:rate=${rate}:duration=${seconds} -threads 1 ${options} ${output}
    COMMENT "Making the demo movie ${name}"
    VERBATIM)
  list(APPEND movie_outputs ${output})
endforeach()
add_custom_target(demo_movies ALL DEPENDS ${movie_outputs})
# The movie tests play the demo movies.
foreach(test test_platform_movie_test test_scene2d_video_player_test test_widgets_window_player_test
    test_widgets_movie_and_stats_over_gl_test)
  if(TARGET ${test})
    add_dependencies(${test} demo_movies demo_data demo_fonts demo_records)
  endif()
endforeach()

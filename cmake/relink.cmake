# install_relink_kit(OBJECT-TARGET PROGRAM FLAGS...): for a program with SDL
# (LGPL 2.1) linked in, whose section 6 asks that its receiver can link it
# again with a changed SDL: relink/main.o, the program's own code (its
# symbols kept, its debugging information, which names the build machine's
# paths, stripped), and relink/relink.sh, which links it into ../PROGRAM
# with the libraries the build linked, by name, from the folder LIBS.
function(install_relink_kit object program)
  set(relink_libraries "")
  get_target_property(freetype_needs Freetype::Freetype INTERFACE_LINK_LIBRARIES)
  get_target_property(sdl_needs SDL::SDL INTERFACE_LINK_LIBRARIES)
  foreach(library ${SDL_TTF_LIBRARIES} ${FREETYPE_LIBRARIES} ${freetype_needs}
      ${SDL_LIBRARY} ${sdl_needs})
    if(library MATCHES "^-l")
      list(APPEND relink_libraries ${library})
    elseif(library MATCHES "/lib([^/]+)\\.a$")
      list(APPEND relink_libraries -l${CMAKE_MATCH_1})
    elseif(library MATCHES "^[A-Za-z0-9_+]+$")
      list(APPEND relink_libraries -l${library})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES relink_libraries)
  list(JOIN relink_libraries " " relink_libraries)
  list(JOIN ARGN " " relink_flags)
  set(relink_program ${program})
  get_filename_component(relink_compiler ${CMAKE_CXX_COMPILER} NAME)
  configure_file(${PROJECT_SOURCE_DIR}/package/relink.sh.in relink/relink.sh @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/relink/relink.sh DESTINATION relink)
  install(FILES $<TARGET_OBJECTS:${object}> DESTINATION relink RENAME main.o)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND ${CMAKE_STRIP} --strip-debug
        \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/relink/main.o)
    endif()")
endfunction()

# Shared helpers for the project's CMake files.

# pelora_library(<target> <folder> [EXCLUDE <subfolder>...] LIBS <libs...>)
# A static library over every source below <folder>, except the named subfolders,
# so that parallel work on one folder never has to edit a source list.
function(pelora_library target folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${folder}/*.cpp ${folder}/*.h ${folder}/*.ui ${folder}/*.qrc)
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${folder}/${sub}/")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

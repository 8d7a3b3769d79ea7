# Fails when a source below station/ (or a test of such a layer) includes the main window's
# class: the layers below station/ reach the window only through the pages over its components.
# Run as: cmake -DSOURCE_DIR=<project root> -P MainWindowIncludes.cmake
set(layers platform sim maker toolkit device config engine ui)
set(offenders "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp
                             ${SOURCE_DIR}/tests/${layer}/*.h ${SOURCE_DIR}/tests/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](station/)?TMainForm\\.h[\">]")
    if(includes)
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
      list(APPEND offenders ${shown})
    endif()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " shown)
  message(FATAL_ERROR "The main window's class is included below station/ in:\n  ${shown}")
endif()

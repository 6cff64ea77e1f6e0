# The test classes of Python test modules, found in the sources: every class
# whose name ends in "Test" in a file test_*.py of DIR, as "module.Class" in
# OUT. CMake runs again when a test file is added or changed, so no list of
# classes is kept by hand.
function(clicker_python_test_classes out dir)
  file(GLOB modules CONFIGURE_DEPENDS ${dir}/test_*.py)
  set(classes)
  foreach(path ${modules})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    get_filename_component(module ${path} NAME_WE)
    file(STRINGS ${path} lines REGEX "^class [A-Za-z0-9_]+Test\\(")
    foreach(line ${lines})
      string(REGEX REPLACE "^class ([A-Za-z0-9_]+Test)\\(.*" "\\1" class "${line}")
      list(APPEND classes ${module}.${class})
    endforeach()
  endforeach()
  set(${out} ${classes} PARENT_SCOPE)
endfunction()

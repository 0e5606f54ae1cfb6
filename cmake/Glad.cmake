# The GL loader is generated into the build tree by Debian's glad, from the
# Khronos registry it ships (--reproducible: no network). Nothing of it is
# committed.
find_program(GLAD_EXECUTABLE glad REQUIRED)

set(GLAD_DIR ${CMAKE_BINARY_DIR}/glad)
add_custom_command(
  OUTPUT ${GLAD_DIR}/src/gl.c ${GLAD_DIR}/include/glad/gl.h
  COMMAND ${GLAD_EXECUTABLE} --api gl:compatibility=1.1
          --extensions GL_ARB_window_pos
          --out-path ${GLAD_DIR} --reproducible --quiet c
  COMMENT "Generating the GL loader with glad"
  VERBATIM)

add_library(glad STATIC ${GLAD_DIR}/src/gl.c)
target_include_directories(glad PUBLIC ${GLAD_DIR}/include)
set_target_properties(glad PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Windows: freeglut as a CMake package (MSYS2's, vcpkg's, or one named by
# CMAKE_PREFIX_PATH); in a cross build from Debian with none given, made
# from Debian's own source package into the build tree, once. GLU and GL
# are the system's (glu32, opengl32).
find_package(FreeGLUT CONFIG QUIET)
if(NOT FreeGLUT_FOUND AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  set(ENGINE_FREEGLUT_DIR ${CMAKE_BINARY_DIR}/freeglut)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/freeglut-windows.sh ${ENGINE_FREEGLUT_DIR}
                  RESULT_VARIABLE freeglut_status)
  if(NOT freeglut_status EQUAL 0)
    message(FATAL_ERROR "freeglut could not be built from Debian's source package (above)")
  endif()
  find_package(FreeGLUT CONFIG REQUIRED PATHS ${ENGINE_FREEGLUT_DIR}/install
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()

# The static library, where there is one: the executables then need no
# DLL beside them, and the frame harness's --wrap of glutSwapBuffers sees
# the demo's calls (a DLL's are made through import pointers it does not).
if(TARGET FreeGLUT::freeglut_static)
  set(GLUT_LIBRARY FreeGLUT::freeglut_static)
  add_compile_definitions(FREEGLUT_STATIC)
elseif(TARGET FreeGLUT::freeglut)
  set(GLUT_LIBRARY FreeGLUT::freeglut)
else()
  find_package(GLUT REQUIRED)
  set(GLUT_LIBRARY GLUT::GLUT)
endif()
get_target_property(GLUT_INCLUDE_DIR ${GLUT_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES)
set(GLU_LIBRARY glu32)

# The C and C++ runtimes of MinGW go into each executable, so it imports
# only the system's DLLs. The executables are the same bytes wherever and
# whenever they are built: no link time in the header, and the sources'
# names (in the assertions' messages) relative to the tree.
if(MINGW)
  add_link_options(-static -Wl,--no-insert-timestamp)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()

# M_PI and the like under -std=c++17, as glibc gives them. freeglut's
# "atexit hack" renames glutInit and glutCreateWindow to inline wrappers,
# which the unit tier's recording GLUT cannot define; it matters only for
# a freeglut DLL built against another C runtime.
add_compile_definitions(_USE_MATH_DEFINES GLUT_DISABLE_ATEXIT_HACK)

# <GL/glu.h> with <windows.h> before it, for every file that includes it.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/windows)

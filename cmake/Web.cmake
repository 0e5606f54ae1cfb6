# The browser build (scripts/web.sh, build-web/): Emscripten's compiler,
# GL and GLU from the fixed-function layer (src/fixedgl) and GLUT from the
# page (web/). The demo's own sources build unchanged; what a browser
# cannot run (the tests, the harness's programs) is left out.
set(ENGINE_EXTRAS OFF CACHE BOOL "" FORCE)
set(BUILD_TESTING OFF CACHE BOOL "" FORCE)
set(GLUT_INCLUDE_DIR ${PROJECT_SOURCE_DIR}/web/include)
set(GLUT_LIBRARY webglut)
set(GLU_LIBRARY fixedglu)
# Debian's Emscripten runs its JavaScript optimiser at the link with the
# node on PATH, which finds Debian's acorn only through this.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

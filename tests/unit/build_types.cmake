# Configures the project once per build type and reads the compile commands
# it would run: the engine model relies on its assertions stopping the
# program, so no type may define NDEBUG. Each type's own optimisation flags
# must show, or the check would look at the wrong flags.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DC_COMPILER=... -DCXX_COMPILER=... -P build_types.cmake
if(NOT GENERATOR MATCHES "Makefiles|Ninja")
  message("SKIP: the generator ${GENERATOR} writes no compile commands")
  return()
endif()

# (type, a flag the compiler's defaults give it)
set(cases "Debug|-g" "Release|-O3" "RelWithDebInfo|-O2" "MinSizeRel|-Os")
set(failures "")
file(REMOVE_RECURSE "${WORK_DIR}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 type)
  list(GET fields 1 flag)
  set(dir "${WORK_DIR}/${type}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" -G "${GENERATOR}"
            "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
            -DCMAKE_BUILD_TYPE=${type} -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${type}: configuring failed:\n${errors}")
  endif()
  file(READ "${dir}/compile_commands.json" commands)
  string(JSON count LENGTH "${commands}")
  set(engine 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    string(JSON command GET "${commands}" ${i} command)
    if(file MATCHES "/src/demos/engine/")
      math(EXPR engine "${engine} + 1")
    endif()
    if(command MATCHES "-DNDEBUG")
      list(APPEND failures "${type}: ${file} is compiled with -DNDEBUG")
    endif()
    if(NOT command MATCHES " ${flag}( |$)")
      list(APPEND failures "${type}: ${file} is compiled without ${flag}: ${command}")
    endif()
  endforeach()
  if(engine EQUAL 0)
    list(APPEND failures "${type}: no source of the engine model among ${count} compile commands")
  endif()
  message("${type}: ${count} compile commands, ${engine} of the engine model")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()

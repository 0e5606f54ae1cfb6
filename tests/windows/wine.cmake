# Included by the Linux build's tests: the Windows build under Wine, in a
# cross-built tree (scripts/windows-build.sh, the fixture every test here needs, with the
# frame grabber), the real demo on a private Xvfb, rgbtool.exe against
# this build's rgbtool, and ./validate --renderer wine against the same
# references, its frames then held to the Linux grabber's, bit for bit.
# The tree is one of its own inside this one unless ENGINE_WINDOWS_BUILD
# names another: the test command names its build-windows/, whose tiers it
# cross-builds and runs beside this suite, so the programs are built once.
# Each script makes one Wine prefix of its own; without Wine or the cross
# compiler each is a skip.
set(ENGINE_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows CACHE PATH
    "The Windows cross build whose programs the windows tests run (scripts/windows-build.sh builds what they need there)")
set(WINDOWS_BUILD ${ENGINE_WINDOWS_BUILD})
add_test(NAME windows.build COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-build.sh ${PROJECT_SOURCE_DIR} ${WINDOWS_BUILD})
set_tests_properties(windows.build PROPERTIES LABELS windows SKIP_RETURN_CODE 77 TIMEOUT 900
                     FIXTURES_SETUP windows_build)

# The cross tree's build rules run nothing under Wine (its tests alone do).
add_test(NAME windows.nowine COMMAND ${CMAKE_CURRENT_LIST_DIR}/nowine.sh ${WINDOWS_BUILD})
# And that check's reading of the rules: the tree's own, moved into a
# checkout named wine, hold; one more rule that runs Wine fails.
add_test(NAME windows.nowine_paths COMMAND ${CMAKE_CURRENT_LIST_DIR}/nowinepaths.sh ${WINDOWS_BUILD})
set_tests_properties(windows.nowine windows.nowine_paths PROPERTIES LABELS windows SKIP_RETURN_CODE 77 TIMEOUT 60
                     FIXTURES_REQUIRED windows_build)

add_test(NAME windows.demo COMMAND ${CMAKE_CURRENT_LIST_DIR}/demo.sh ${WINDOWS_BUILD}/engine.exe
                                   ${WINDOWS_BUILD}/reflect.rgb)
add_test(NAME windows.rgbtool COMMAND ${CMAKE_CURRENT_LIST_DIR}/rgbtool.sh ${WINDOWS_BUILD}/rgbtool.exe
                                      $<TARGET_FILE:rgbtool> ${PROJECT_SOURCE_DIR}/tests/reader/fixtures
                                      ${WINDOWS_BUILD}/consoleends.exe)
add_test(NAME windows.validate COMMAND ${CMAKE_CURRENT_LIST_DIR}/validate.sh ${WINDOWS_BUILD} ${CMAKE_BINARY_DIR}
                                       ${CMAKE_BINARY_DIR}/windows.validate)
set_tests_properties(windows.demo windows.rgbtool windows.validate PROPERTIES
                     LABELS windows SKIP_RETURN_CODE 77 TIMEOUT 300 FIXTURES_REQUIRED windows_build)
# windows.validate's second try, with a stand-in for Wine that runs this
# build's grabber: no Wine, no Windows build.
add_test(NAME windows.validate_retry COMMAND ${CMAKE_CURRENT_LIST_DIR}/retry.sh ${CMAKE_BINARY_DIR})
set_tests_properties(windows.validate_retry PROPERTIES LABELS windows TIMEOUT 300)
# windows.demo's reading of how the demo ended, with exits that linger
# past Wine's kill and a demo killed while it runs.
add_library(lingerexit MODULE ${CMAKE_CURRENT_LIST_DIR}/lingerexit.cpp)
target_compile_options(lingerexit PRIVATE ${ENGINE_STRICT_FLAGS})
add_test(NAME windows.demo_ends COMMAND ${CMAKE_CURRENT_LIST_DIR}/demoends.sh ${WINDOWS_BUILD}/engine.exe
                                        ${WINDOWS_BUILD}/reflect.rgb $<TARGET_FILE:lingerexit>)
set_tests_properties(windows.demo_ends PROPERTIES LABELS windows SKIP_RETURN_CODE 77 TIMEOUT 300
                     FIXTURES_REQUIRED windows_build)

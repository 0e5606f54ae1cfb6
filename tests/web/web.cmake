# Included by the Linux build's tests: the browser build (build.sh, the
# fixture every test here needs) opened in headless Chromium and in
# headless Firefox ESR, label "web".
# The tree is one of its own inside this one unless ENGINE_WEB_BUILD names
# another: the test command names build-web/, the tree scripts/web.sh
# makes, so it is built once. Without Emscripten or a browser each is a
# skip.
set(ENGINE_WEB_BUILD ${CMAKE_BINARY_DIR}/web CACHE PATH
    "The browser build whose page the web tests open (tests/web/build.sh builds it)")
add_test(NAME web.build COMMAND ${CMAKE_CURRENT_LIST_DIR}/build.sh ${PROJECT_SOURCE_DIR} ${ENGINE_WEB_BUILD}
                               engine_page validateframes_page)
set_tests_properties(web.build PROPERTIES LABELS web SKIP_RETURN_CODE 77 TIMEOUT 900 FIXTURES_SETUP web_build)

foreach(browser chromium firefox)
  foreach(part demo failures)
    add_test(NAME web.${browser}.${part} COMMAND ${ENGINE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/page_test.py
                                                 ${ENGINE_WEB_BUILD}/engine.html ${browser} ${part})
    set_tests_properties(web.${browser}.${part} PROPERTIES LABELS web SKIP_RETURN_CODE 77 TIMEOUT 300
                         FIXTURES_REQUIRED web_build)
  endforeach()
endforeach()

# ./validate --renderer web: the 50 frames drawn in headless Chromium
# against the references, with the same comparer.
add_test(NAME web.validate COMMAND ${PROJECT_SOURCE_DIR}/validate --renderer web --build-dir ${ENGINE_WEB_BUILD}
                                   --out ${CMAKE_BINARY_DIR}/web.validate)
set_tests_properties(web.validate PROPERTIES LABELS web SKIP_RETURN_CODE 77 TIMEOUT 600 FIXTURES_REQUIRED web_build)

# Each browser's WebGL on a page of its own (webgl.html), through the
# driver the page's tests and scripts share (web/drive.py): needs no
# build, so it holds, or fails, where Emscripten is missing too.
foreach(browser chromium firefox)
  add_test(NAME web.${browser}.webgl COMMAND ${ENGINE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/webgl_test.py ${browser})
  set_tests_properties(web.${browser}.webgl PROPERTIES LABELS web SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

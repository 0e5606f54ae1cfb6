# Included by the Linux build's tests: the browser build (build.sh, the
# fixture every test here needs) opened in headless Chromium and in
# headless Firefox ESR, label "web".
# The tree is one of its own inside this one unless ENGINE_WEB_BUILD names
# another: the test command names build-web/, the tree scripts/web.sh
# makes, so it is built once. Without Emscripten or a browser each is a
# skip.
# A sanitized build (ENGINE_SANITIZE) opens a browser build of its own
# with the sanitizers in (build.sh --sanitize: Emscripten's
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer), whose
# page any error or leak ends with a status other than the one the tests
# wait for.
set(ENGINE_WEB_BUILD ${CMAKE_BINARY_DIR}/web CACHE PATH
    "The browser build whose page the web tests open (tests/web/build.sh builds it)")
if(ENGINE_SANITIZE)
  add_test(NAME web.build COMMAND ${CMAKE_CURRENT_LIST_DIR}/build.sh --sanitize ${PROJECT_SOURCE_DIR}
                                 ${ENGINE_WEB_BUILD} engine_page)
else()
  add_test(NAME web.build COMMAND ${CMAKE_CURRENT_LIST_DIR}/build.sh ${PROJECT_SOURCE_DIR} ${ENGINE_WEB_BUILD}
                                 engine_page validateframes_page)
endif()
set_tests_properties(web.build PROPERTIES LABELS web SKIP_RETURN_CODE 77 TIMEOUT 900 FIXTURES_SETUP web_build)

foreach(browser chromium firefox)
  foreach(part demo failures)
    add_test(NAME web.${browser}.${part} COMMAND ${ENGINE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/page_test.py
                                                 ${ENGINE_WEB_BUILD}/engine.html ${browser} ${part})
    set_tests_properties(web.${browser}.${part} PROPERTIES LABELS web SKIP_RETURN_CODE 77 TIMEOUT 300
                         FIXTURES_REQUIRED web_build)
  endforeach()
endforeach()

# The rest the sanitized build leaves to the release build: they run no
# code of ours that a sanitizer would watch, or none that the page's
# tests above do not.
if(ENGINE_SANITIZE)
  return()
endif()

# The page's writer refuses a script that would end its own element
# early (page.cmake), in capitals too, rather than write a broken page.
add_test(NAME web.page_closing COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/engine.html
                                       -DSCRIPT=${CMAKE_CURRENT_LIST_DIR}/closing.js
                                       -DOUTPUT=${CMAKE_BINARY_DIR}/web.page_closing.html
                                       -P ${PROJECT_SOURCE_DIR}/web/page.cmake)
set_tests_properties(web.page_closing PROPERTIES LABELS web
                     PASS_REGULAR_EXPRESSION "closing.js[ \n]+holds[ \n]+\"</script\"[ \n]+and[ \n]+cannot[ \n]+be[ \n]+inlined")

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

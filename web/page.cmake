# Writes the page: the template with the build's script inlined, so that
# one file opens from disk with no server and nothing beside it.
# usage: cmake -DTEMPLATE=engine.html -DSCRIPT=engine.js -DOUTPUT=page.html -P page.cmake
file(READ ${TEMPLATE} page)
file(READ ${SCRIPT} script)
# Inside a script element, the first "</script" ends it whatever it is in,
# in capitals or not.
string(TOLOWER "${script}" lowered)
string(FIND "${lowered}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds \"</script\" and cannot be inlined into the page")
endif()
string(FIND "${page}" "@ENGINE_JS@" place)
if(place EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no @ENGINE_JS@ for the script")
endif()
string(REPLACE "@ENGINE_JS@" "${script}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})

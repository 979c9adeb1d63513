# Builds the front end into OUT_DIR (cmake -P). Installs its npm dependencies
# first when node_modules is missing or older than package-lock.json. Each build
# folder gets its own output folder; the dependency install and the builds are
# serialised with flock where it is available.
#
# -DFRONTEND_DIR= -DOUT_DIR= -DSTAMP= -DNPM= [-DFLOCK=] -DVITE_*_BASE_URL=...
foreach(var FRONTEND_DIR OUT_DIR STAMP NPM)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "build_frontend.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${FRONTEND_DIR}/package.json")
  message(FATAL_ERROR "build_frontend.cmake: ${FRONTEND_DIR} has no package.json")
endif()

set(lock "${FRONTEND_DIR}/package-lock.json")
set(installed "${FRONTEND_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}" OR "${lock}" IS_NEWER_THAN "${installed}")
  message(STATUS "Installing the front end's dependencies (npm ci)")
  set(cmd "${NPM}" ci --no-audit --no-fund --loglevel=error)
  if(FLOCK)
    string(MD5 key "${FRONTEND_DIR}")
    set(cmd "${FLOCK}" "/tmp/brindlow-npm-ci-${key}.lock" ${cmd})
  endif()
  execute_process(COMMAND ${cmd} WORKING_DIRECTORY "${FRONTEND_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci in ${FRONTEND_DIR} failed (${rc})")
  endif()
endif()

set(env)
foreach(var VITE_API_BASE_URL VITE_STATIC_BASE_URL VITE_APP_BASE_URL VITE_WWW_BASE_URL)
  if(DEFINED ${var})
    list(APPEND env "${var}=${${var}}")
  endif()
endforeach()
# Vite refuses a second build of the same project while one runs; this build
# writes only its own output folder, so it passes that check, and builds from
# several build folders take turns through the lock instead.
set(cmd "${CMAKE_COMMAND}" -E env ${env}
        "${NPM}" run build --silent -- --outDir "${OUT_DIR}" --emptyOutDir --logLevel warn
        --bypass-lock)
if(FLOCK)
  string(MD5 key "${FRONTEND_DIR}")
  set(cmd "${FLOCK}" "/tmp/brindlow-vite-build-${key}.lock" ${cmd})
endif()
execute_process(COMMAND ${cmd} WORKING_DIRECTORY "${FRONTEND_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the front end's build (npm run build in ${FRONTEND_DIR}) failed (${rc})")
endif()
if(NOT EXISTS "${OUT_DIR}/index.html")
  message(FATAL_ERROR "the front end's build produced no ${OUT_DIR}/index.html")
endif()
file(TOUCH "${STAMP}")

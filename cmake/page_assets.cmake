# Builds the page application with Vite and turns its output into read-only, Brotli-compressed
# tables linked into the program, together with the embedded root certificates.
set(PAGE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/frontend)
set(PAGE_DIST_DIR ${CMAKE_BINARY_DIR}/page-dist)
set(PAGE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/page)

file(GLOB_RECURSE PAGE_SOURCES CONFIGURE_DEPENDS ${PAGE_SOURCE_DIR}/src/*)
set(PAGE_INPUTS ${PAGE_SOURCES}
  ${PAGE_SOURCE_DIR}/index.html
  ${PAGE_SOURCE_DIR}/vite.config.ts
  ${PAGE_SOURCE_DIR}/tsconfig.json
  ${PAGE_SOURCE_DIR}/package.json)

# The setup scripts run `npm ci`; the build installs only when nothing is installed yet, so a
# build never wipes the modules under someone else's running tests.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/page-modules.stamp
  COMMAND sh -c "[ -d node_modules ] || ${NPM_EXECUTABLE} ci --no-audit --no-fund --loglevel=error"
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/page-modules.stamp
  DEPENDS ${PAGE_SOURCE_DIR}/package-lock.json
  WORKING_DIRECTORY ${PAGE_SOURCE_DIR}
  COMMENT "Checking page dependencies"
  VERBATIM)

add_custom_command(
  OUTPUT ${PAGE_DIST_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E env
          PLUMOKI_PAGE_OUT_DIR=${PAGE_DIST_DIR}
          PLUMOKI_SERVICE_ORIGIN=${PLUMOKI_SERVICE_ORIGIN}
          PLUMOKI_VIDEO_CHANNEL_ID=${PLUMOKI_VIDEO_CHANNEL_ID}
          ${NPM_EXECUTABLE} run --silent build -- --logLevel warn
  DEPENDS ${PAGE_INPUTS} ${CMAKE_BINARY_DIR}/page-modules.stamp
  WORKING_DIRECTORY ${PAGE_SOURCE_DIR}
  COMMENT "Building the page application"
  VERBATIM)

add_custom_command(
  OUTPUT ${PAGE_GENERATED_DIR}/embedded_assets.cpp ${PAGE_GENERATED_DIR}/embedded_blobs.S
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/embed-assets.mjs
          --dist ${PAGE_DIST_DIR} --out ${PAGE_GENERATED_DIR} --ca-bundle ${PLUMOKI_CA_BUNDLE}
  DEPENDS ${PAGE_DIST_DIR}/index.html ${CMAKE_SOURCE_DIR}/tools/embed-assets.mjs ${PLUMOKI_CA_BUNDLE}
  COMMENT "Embedding the page files"
  VERBATIM)

add_library(plumoki_page_assets STATIC
  ${PAGE_GENERATED_DIR}/embedded_assets.cpp
  ${PAGE_GENERATED_DIR}/embedded_blobs.S)
target_include_directories(plumoki_page_assets PUBLIC ${CMAKE_SOURCE_DIR}/src/lib)

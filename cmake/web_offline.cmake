# Run after each link of the browser program (cmake -P): completes its web folder WEB_DIR for
# installing and for playing offline: index.html (the page again, so the folder's own address
# opens the program), the manifest, the icons 32, 192 and 512 px from ICON_DIR, and zul-sw.js,
# the service worker made from SOURCE_DIR/web_offline_worker.js, whose cache is named after
# VERSION and the SHA-256 of every file it keeps, so that each build has a cache of its own.
foreach(size 32 192 512)
  configure_file(${ICON_DIR}/zul-${size}.png ${WEB_DIR}/zul-${size}.png COPYONLY)
endforeach()
configure_file(${SOURCE_DIR}/zul.webmanifest ${WEB_DIR}/zul.webmanifest COPYONLY)
configure_file(${WEB_DIR}/zul.html ${WEB_DIR}/index.html COPYONLY)

set(files zul.html index.html zul.js zul.wasm zul.data zul.webmanifest zul-32.png zul-192.png zul-512.png)
set(digests "")
set(ZUL_CACHED_FILES "")
foreach(file ${files})
  file(SHA256 ${WEB_DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND ZUL_CACHED_FILES "'${file}', ")
endforeach()
string(REGEX REPLACE ", $" "" ZUL_CACHED_FILES "${ZUL_CACHED_FILES}")
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 build)
set(ZUL_CACHE_NAME "zul-${VERSION}-${build}")
configure_file(${SOURCE_DIR}/web_offline_worker.js ${WEB_DIR}/zul-sw.js @ONLY)

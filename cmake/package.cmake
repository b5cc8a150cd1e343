# The release archive of the program this build makes: install rules for the program, its six
# pictures, an empty map folder and a README.txt, packed by CPack as
# zul-<version>-windows-x64.zip (Windows) or zul-<version>-linux-x86_64.tar.gz (Linux); for the
# browser, zul-<version>-web.zip with the page (also as index.html), its code, its pictures
# (zul.data), and its manifest, icons and service worker for installing it and playing offline.
file(READ ${CMAKE_SOURCE_DIR}/README.md ZUL_README)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
set(ZUL_PACKAGE_FILES "It reads its six pictures from the folder bmp_cube and saves map 0 in the folder map; keep
both beside the program.")
if(EMSCRIPTEN)
  set(ZUL_PACKAGE_SYSTEM web)
  set(ZUL_PACKAGE_PLATFORM "web browsers with WebGL")
  set(ZUL_PACKAGE_START "Serve this folder with any web server (python3 -m http.server --bind 127.0.0.1, for one, on
this machine only) and open zul.html (or the folder's own address) in a browser; opened straight
from the disk the page does not run. After one visit it plays without a network too, and the
browser can install it as an app.")
  set(ZUL_PACKAGE_FILES "Its six pictures are in zul.data; map 0 is saved in the browser's own storage for the
page's address, so it survives a reload. In the page F1 ... F4 resize the picture and M does
nothing. On a phone or tablet one finger on the picture looks around, two fingers (or one held
still for half a second) fly, and the buttons under the picture
send the keys.")
  set(ZUL_PACKAGE_NEWLINES UNIX)
  set(CPACK_GENERATOR ZIP)
elseif(WIN32)
  set(ZUL_PACKAGE_SYSTEM windows-x64)
  set(ZUL_PACKAGE_PLATFORM "Windows (x64)")
  set(ZUL_PACKAGE_START "Start zul.exe in this folder.")
  set(ZUL_PACKAGE_NEWLINES WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(ZUL_PACKAGE_SYSTEM linux-x86_64)
  set(ZUL_PACKAGE_PLATFORM "Linux (x86-64)")
  # The newest glibc symbol version that the program may need (tests/e2e/package_test.sh checks
  # it), and the oldest systems that have it.
  set(ZUL_GLIBC_NEEDED 2.34)
  set(ZUL_OLDEST_SYSTEMS "Debian 12, Ubuntu 22.04, Fedora 35 or newer")
  # The libraries it needs: the one apt-get line of README.md's "Download and install".
  if(NOT ZUL_README MATCHES "\n +apt-get install --no-install-recommends ([^\n]+)")
    message(FATAL_ERROR "README.md has no \"apt-get install --no-install-recommends\" line of the libraries for README.txt")
  endif()
  set(ZUL_APT_PACKAGES "${CMAKE_MATCH_1}")
  set(ZUL_PACKAGE_START "Start ./zul, on an X11 or Wayland desktop with OpenGL. It needs glibc ${ZUL_GLIBC_NEEDED} or newer
(${ZUL_OLDEST_SYSTEMS}), the system's SDL2 (libSDL2-2.0.so.0) and OpenGL
(libGL.so.1); ./zul says in one line what is missing. On a minimal Debian 12 this line
installs them, as root (or with sudo):

  apt-get install --no-install-recommends ${ZUL_APT_PACKAGES}

On Wayland the compositor places the window: there M does nothing, and F1 ... F4 reopen the
window wherever the compositor puts it.
")
  set(ZUL_PACKAGE_FILES "It reads its six pictures from the folder bmp_cube and saves map 0 in the folder map; keep
both beside the program. Where this folder is not yours to write, map 0 is saved in
~/.local/share/zul/map instead.")
  set(ZUL_PACKAGE_NEWLINES UNIX)
  set(CPACK_GENERATOR TGZ)
endif()

# README.txt lists the keys: the table under "## Keys and mouse" in README.md, as plain text.
string(FIND "${ZUL_README}" "\n## Keys and mouse\n" ZUL_KEYS_START)
if(ZUL_KEYS_START LESS 0)
  message(FATAL_ERROR "README.md has no \"## Keys and mouse\" section for README.txt")
endif()
math(EXPR ZUL_KEYS_START "${ZUL_KEYS_START} + 1")
string(SUBSTRING "${ZUL_README}" ${ZUL_KEYS_START} -1 ZUL_KEYS_SECTION)
string(FIND "${ZUL_KEYS_SECTION}" "\n## " ZUL_KEYS_END)  # -1, the whole rest, when it is last
string(SUBSTRING "${ZUL_KEYS_SECTION}" 0 ${ZUL_KEYS_END} ZUL_KEYS_SECTION)
# Plain ASCII, so every text viewer lines the columns up.
string(REPLACE "…" "..." ZUL_KEYS_SECTION "${ZUL_KEYS_SECTION}")
string(REPLACE "×" "x" ZUL_KEYS_SECTION "${ZUL_KEYS_SECTION}")
string(REPLACE "`" "" ZUL_KEYS_SECTION "${ZUL_KEYS_SECTION}")
# A semicolon would split the CMake list of rows; it stands aside until the rows are joined.
string(REPLACE ";" "{semicolon}" ZUL_KEYS_SECTION "${ZUL_KEYS_SECTION}")
string(REGEX MATCHALL "\n\\| [^\n]* \\|" ZUL_KEY_ROWS "${ZUL_KEYS_SECTION}")
set(ZUL_KEYS "")
list(REMOVE_AT ZUL_KEY_ROWS 0 1)  # the table's head and the line under it
foreach(row IN LISTS ZUL_KEY_ROWS)
  string(REGEX REPLACE "^\n\\| (.+) \\| (.+) \\|$" "\\1" key "${row}")
  string(REGEX REPLACE "^\n\\| (.+) \\| (.+) \\|$" "\\2" does "${row}")
  string(LENGTH "${key}" length)
  math(EXPR padding "22 - ${length}")
  if(padding LESS 1)
    set(padding 1)
  endif()
  string(REPEAT " " ${padding} spaces)
  string(APPEND ZUL_KEYS "  ${key}${spaces}${does}\n")
endforeach()
string(REPLACE "{semicolon}" ";" ZUL_KEYS "${ZUL_KEYS}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY
  NEWLINE_STYLE ${ZUL_PACKAGE_NEWLINES})

if(EMSCRIPTEN)
  install(FILES ${ZUL_WEB_DIR}/zul.html ${ZUL_WEB_DIR}/zul.js ${ZUL_WEB_DIR}/zul.wasm ${ZUL_WEB_DIR}/zul.data
    ${ZUL_WEB_DIR}/index.html ${ZUL_WEB_DIR}/zul.webmanifest ${ZUL_WEB_DIR}/zul-sw.js
    ${ZUL_WEB_DIR}/zul-32.png ${ZUL_WEB_DIR}/zul-192.png ${ZUL_WEB_DIR}/zul-512.png DESTINATION .)
elseif(WIN32)
  install(TARGETS zul RUNTIME DESTINATION .)
  install(DIRECTORY ${ZUL_RUN_DIR}/bmp_cube DESTINATION . FILES_MATCHING PATTERN "*.bmp")
  install(DIRECTORY DESTINATION map)
else()
  # The archive's ./zul is a start script that checks the system first; the program beside it is
  # zul.bin, renamed once CPack has stripped it.
  install(TARGETS zul RUNTIME DESTINATION . COMPONENT archive)
  install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/zul\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/zul.bin\")"
    COMPONENT archive)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/zul-start.sh.in ${CMAKE_BINARY_DIR}/zul-start.sh @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/zul-start.sh DESTINATION . RENAME zul COMPONENT archive)
  install(DIRECTORY ${ZUL_RUN_DIR}/bmp_cube DESTINATION . COMPONENT archive FILES_MATCHING PATTERN "*.bmp")
  install(DIRECTORY DESTINATION map COMPONENT archive)
  include(${CMAKE_SOURCE_DIR}/cmake/debian_package.cmake)
endif()
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION . COMPONENT archive)

set(CPACK_PACKAGE_FILE_NAME zul-${PROJECT_VERSION}-${ZUL_PACKAGE_SYSTEM})
# CPack works in the build folder, wherever it is started; CPACK_OUTPUT_FILE_PREFIX (set by
# scripts/package) says where the archive goes.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
if(NOT EMSCRIPTEN)  # the page's files are not programs to strip
  set(CPACK_STRIP_FILES TRUE)
endif()
if(NOT WIN32 AND NOT EMSCRIPTEN)
  # The archive takes only its own files; the Debian package's are packed from CPackDebConfig.cmake.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};zul;archive;/")
endif()
include(CPack)

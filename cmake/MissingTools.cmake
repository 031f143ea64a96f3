# Said at the end of configuring: what this machine lacks for the whole test run, each with the
# tests it costs and how to get it, so that a newcomer knows why a test skips instead of finding out.
# ./install-deps installs all of it on Debian and Ubuntu.
set(asi_missing "")
if(ASI_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT ASI_SANITIZE)
  if(ASI_PYTHON_SKIP_REASON AND ASI_BUILD_PYTHON AND ASI_BUILD_BARHOST)
    list(APPEND asi_missing "the Python tests skip: ${ASI_PYTHON_SKIP_REASON}")
  endif()
  find_program(asi_chromium NAMES chromium chromium-browser google-chrome NO_CACHE)
  if(ASI_BUILD_BARHOST AND NOT asi_chromium)
    list(APPEND asi_missing "the HTML chart's browser test skips: no Chromium (Debian: chromium)")
  endif()
endif()
if(CMAKE_TOOLCHAIN_FILE MATCHES "PreferClang[.]cmake$" AND NOT ASI_LINK_WITH_LLD)
  list(APPEND asi_missing
    "this Release build uses ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}: no Clang 17 or later with lld (Debian: clang-19 lld-19 llvm-19)")
endif()
if(asi_missing)
  list(JOIN asi_missing "\n  - " asi_missing_text)
  message(WARNING "This machine lacks what some tests or builds need:\n  - ${asi_missing_text}\n"
                  "./install-deps installs all of it (Debian and Ubuntu, as root or with sudo).")
endif()

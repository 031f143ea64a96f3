# Flags for every target of the project.

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
# GCC 12 reports -Wrestrict for std::string concatenation at -O2 and above, in its own headers (GCC bug
# 105329, fixed in 13): a false positive that would otherwise fail Release builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(ASI_WERROR)
  add_compile_options(-Werror)
endif()

# Results must match bit for bit whatever the optimisation level or target CPU: no fused
# multiply-add contraction (GCC contracts across statements by default), and never -ffast-math or
# anything else that lets the compiler reassociate or change rounding.
add_compile_options(-ffp-contract=off -fno-fast-math)

# Cheaper calls, with no effect on results. The host library's exported functions cannot be replaced
# by another definition at load time, so the library may inline and call them directly; and calls
# into shared libraries (the host library, the C++ runtime) go straight through the GOT instead of
# through a PLT stub.
add_compile_options(-fno-semantic-interposition -fno-plt)

if(ASI_SANITIZE)
  add_compile_options(-fsanitize=${ASI_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ASI_SANITIZE})
endif()

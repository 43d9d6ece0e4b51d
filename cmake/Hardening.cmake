# The protections Debian builds its packages with (dpkg-buildflags with hardening=+all): stack
# protector, fortified libc calls, a position-independent executable, read-only relocations bound
# at start. Sanitizer and fuzz builds bring their own instrumentation and are left as they are.
# _FORTIFY_SOURCE works only with optimisation, so a Debug build goes without it.

if(ORVASSE_SANITIZE OR ORVASSE_FUZZ)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)

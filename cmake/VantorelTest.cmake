# SPDX-License-Identifier: GPL-3.0-or-later
# vantorel_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
#
# One Qt Test executable per unit, registered with CTest under its own name.
# GUI tests run on the offscreen platform so they need no display.
function(vantorel_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  # Shared test helpers are included as "tests/support/<file>.h".
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PRIVATE Qt6::Test ${ARG_LIBS} vantorel_warnings
                                            vantorel_qt_strict)
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  if(VANTOREL_SANITIZE)
    # The leak checker of GCC 12's and clang 14's runtimes can mistake a
    # thread's dynamic TLS block (libpq, OpenSSL, Qt's plugins) for an old
    # glibc header and crash while stopping the threads at exit ("Tracer
    # caught signal 11"): a test that passed then ends with status 1. Not
    # intercepting __tls_get_addr avoids it; leaks are still found. The
    # programs a test starts inherit it.
    set_property(TEST ${ARG_NAME} APPEND PROPERTY ENVIRONMENT
                 "ASAN_OPTIONS=intercept_tls_get_addr=0" "LSAN_OPTIONS=intercept_tls_get_addr=0")
  endif()
endfunction()

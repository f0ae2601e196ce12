# SPDX-License-Identifier: GPL-3.0-or-later
# Warning and sanitizer flags shared by every target of the project.
add_library(vantorel_warnings INTERFACE)
target_compile_options(vantorel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  $<$<BOOL:${VANTOREL_WERROR}>:-Werror>)

# Qt targets keep their string conversions explicit, so an 8-bit log byte never
# silently becomes a UTF-8 character or the other way round.
add_library(vantorel_qt_strict INTERFACE)
target_compile_definitions(vantorel_qt_strict INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER QT_NO_FOREACH
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_STRICT_ITERATORS)

# vantorel_linkable_into_module(<target>): a static library that a shared
# module links too is built as position-independent code; its calls within
# itself stay direct and inlinable, as in the programs.
function(vantorel_linkable_into_module target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
endfunction()

if(VANTOREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

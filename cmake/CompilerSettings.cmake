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

# Libraries built as position-independent code for a shared object keep the
# calls within them direct and inlinable, as in the programs.
add_compile_options(-fno-semantic-interposition)

if(VANTOREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# SPDX-License-Identifier: GPL-3.0-or-later
# vantorel_public_headers(<target>)
#
# Makes the headers of the directory that builds <target> includable as
# "<directory>/<file>.h", by <target> and by whatever links it, and by nothing
# else. Each library's include root holds a link to its own directory only, so
# a layer sees the headers of the layers it links and never those above it:
# core cannot include ui or export, however the include is spelt.
function(vantorel_public_headers target)
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()

# source_view(<name> <base folder> <own folder> [<folders it may see>...]): a folder of the
# build tree that shows, of <base folder>, the folder <own folder> file by file (links in
# folders of its own) and the other folders whole (links), set as SOURCE_VIEW; the sources of
# <own folder> as the view names them are set as SOURCE_VIEW_SOURCES. A source compiled from
# the view, and any header it finds there, reaches only the folders the view shows, by a
# relative path ("../gtk/x.hpp") as by the view's own ("gtk/x.hpp"): the folder above its own
# is the view's. Sources are collected by pattern, so that adding a file needs no edit.
function(source_view name base own)
  set(view ${CMAKE_BINARY_DIR}/source_views/${name}/src)
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/source_views/${name})
  file(MAKE_DIRECTORY ${view}/${own})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${base}/${own} ${base}/${own}/*)
  set(sources)
  foreach(file IN LISTS files)
    cmake_path(GET file PARENT_PATH folder)
    file(MAKE_DIRECTORY ${view}/${own}/${folder})
    file(CREATE_LINK ${base}/${own}/${file} ${view}/${own}/${file} SYMBOLIC)
    if(file MATCHES "\\.cpp$")
      list(APPEND sources ${view}/${own}/${file})
    endif()
  endforeach()
  foreach(folder IN LISTS ARGN)
    file(CREATE_LINK ${base}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  set(SOURCE_VIEW ${view} PARENT_SCOPE)
  set(SOURCE_VIEW_SOURCES ${sources} PARENT_SCOPE)
endfunction()

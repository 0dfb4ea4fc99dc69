# The "data" folder beside the library: the Aspell dictionaries, their language files, the
# charsets, the keyboard file, and the filter and mode files, copied from the system's Aspell
# folders. The engine points Aspell's "dict-dir", "data-dir" and "filter-path" at it, so a
# check reads nothing else. Symbolic links (Debian keeps the .rws word lists in /var/lib/aspell)
# are resolved: the folder holds real copies.
#
# Result: the target scrivla_aspell_data, which fills ${SCRIVLA_OUTPUT_DIR}/data, and an
# install rule for the same folder.

set(SCRIVLA_ASPELL_DICTIONARIES en_US en_GB en_CA de_DE
    CACHE STRING "The Aspell dictionaries copied into the data folder")
set(SCRIVLA_ASPELL_ENCODINGS cp1250 cp1251 cp1252 cp1253 cp1254 cp1255 cp1256 cp1257 cp1258
    iso-8859-1)
set(SCRIVLA_INSTALL_LIBDIR "lib/scrivla"
    CACHE STRING "Where the library, its resource libraries and its data folder are installed")

if(NOT SCRIVLA_SYSTEM_ASPELL_FILTER_DIR)
  set(_filter_dir "")
  if(ASPELL_PROGRAM)
    execute_process(COMMAND "${ASPELL_PROGRAM}" config filter-path
                    OUTPUT_VARIABLE _filter_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
      set(_filter_dir "")
    endif()
  endif()
  if(NOT _filter_dir)
    set(_filter_dir "${SCRIVLA_SYSTEM_ASPELL_DIR}/${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  set(SCRIVLA_SYSTEM_ASPELL_FILTER_DIR "${_filter_dir}"
      CACHE PATH "Where the system keeps Aspell's filters and modes")
endif()

function(_scrivla_aspell_missing what)
  message(FATAL_ERROR
    "Scrivla needs ${what}. Install the Debian packages 'aspell-en' and 'aspell-de' "
    "(scripts/bootstrap.sh installs everything), or point SCRIVLA_SYSTEM_ASPELL_DIR and "
    "SCRIVLA_SYSTEM_ASPELL_FILTER_DIR at the folders that hold them.")
endfunction()

# Collects the files a dictionary file needs: a .multi names its parts with "add" lines,
# which are .multi files again or .rws word lists, all in the dictionary folder.
function(_scrivla_collect_dictionary name out_var)
  set(files ${${out_var}})
  set(path "${SCRIVLA_SYSTEM_ASPELL_DIR}/${name}")
  if(NOT EXISTS "${path}")
    _scrivla_aspell_missing("the Aspell dictionary file ${path}")
  endif()
  if(name IN_LIST files)
    return()
  endif()
  list(APPEND files "${name}")
  if(name MATCHES "\\.multi$")
    file(STRINGS "${path}" lines REGEX "^[ \t]*add[ \t]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*add[ \t]+([^ \t]+).*$" "\\1" part "${line}")
      _scrivla_collect_dictionary("${part}" files)
    endforeach()
  endif()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

set(_dictionary_files "")
set(_languages "")
foreach(dictionary IN LISTS SCRIVLA_ASPELL_DICTIONARIES)
  _scrivla_collect_dictionary("${dictionary}.multi" _dictionary_files)
  string(REGEX REPLACE "[_-].*$" "" language "${dictionary}")
  list(APPEND _languages "${language}")
endforeach()
list(REMOVE_DUPLICATES _languages)

# The language files: <lang>.dat and what it names (<lang>_affix.dat, <lang>_phonet.dat).
set(_data_files "")
foreach(language IN LISTS _languages)
  if(NOT EXISTS "${SCRIVLA_SYSTEM_ASPELL_DIR}/${language}.dat")
    _scrivla_aspell_missing("the Aspell language file ${SCRIVLA_SYSTEM_ASPELL_DIR}/${language}.dat")
  endif()
  file(GLOB extra RELATIVE "${SCRIVLA_SYSTEM_ASPELL_DIR}"
       "${SCRIVLA_SYSTEM_ASPELL_DIR}/${language}_*.dat")
  list(APPEND _data_files "${language}.dat" ${extra})
endforeach()

# Charsets of every code page the platform supports, and the keyboard of typo analysis.
foreach(encoding IN LISTS SCRIVLA_ASPELL_ENCODINGS)
  list(APPEND _data_files "${encoding}.cset" "${encoding}.cmap")
endforeach()
list(APPEND _data_files standard.kbd)

# Filters and modes: "none" is the mode, "url" is built into the library, "sgml" is loaded.
set(_filter_files none.amf url.amf sgml.amf sgml-filter.info sgml-filter.so)

set(_outputs "")
set(_data_dir "${SCRIVLA_OUTPUT_DIR}/data")
macro(_scrivla_copy_into_data folder name)
  set(source "${folder}/${name}")
  if(NOT EXISTS "${source}")
    _scrivla_aspell_missing("the Aspell file ${source}")
  endif()
  get_filename_component(real "${source}" REALPATH)
  add_custom_command(
    OUTPUT "${_data_dir}/${name}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_data_dir}"
    COMMAND ${CMAKE_COMMAND} -E copy "${real}" "${_data_dir}/${name}"
    DEPENDS "${real}"
    COMMENT "Copying Aspell's ${name} into the data folder"
    VERBATIM)
  list(APPEND _outputs "${_data_dir}/${name}")
endmacro()

foreach(name IN LISTS _dictionary_files _data_files)
  _scrivla_copy_into_data("${SCRIVLA_SYSTEM_ASPELL_DIR}" "${name}")
endforeach()
foreach(name IN LISTS _filter_files)
  _scrivla_copy_into_data("${SCRIVLA_SYSTEM_ASPELL_FILTER_DIR}" "${name}")
endforeach()

add_custom_target(scrivla_aspell_data DEPENDS ${_outputs})

install(DIRECTORY "${_data_dir}" DESTINATION "${SCRIVLA_INSTALL_LIBDIR}")

# What Debian wants in a package's share/doc/diskorra/ beside the README: the
# licence as a machine-readable copyright file (Debian's copyright format 1.0)
# and a changelog in Debian's form, one entry per release the metainfo lists.
# Both name DISKORRA_MAINTAINER; the changelog is gzipped as Debian ships it
# (-n: no name or time inside, so the same sources give the same bytes).
# Included by packaging.cmake, which has read the metainfo into DISKORRA_METAINFO.

configure_file(${PROJECT_SOURCE_DIR}/data/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)

# The day of the week of a date (0 = Sunday), for the changelog's RFC 2822 dates.
function(diskorra_weekday out year month day)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(${out} ${weekday} PARENT_SCOPE)
endfunction()

set(DISKORRA_DAY_NAMES Sun Mon Tue Wed Thu Fri Sat)
set(DISKORRA_MONTH_NAMES Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
string(REGEX MATCHALL "<release version=\"[^\"]*\" date=\"[0-9-]*\"" releases "${DISKORRA_METAINFO}")
set(changelog "")
foreach(release IN LISTS releases)
  string(REGEX MATCH "version=\"([^\"]*)\" date=\"([0-9]+)-([0-9]+)-([0-9]+)\"" matched "${release}")
  if(NOT matched)
    message(FATAL_ERROR "data/org.diskorra.Diskorra.metainfo.xml: a <release> without a YYYY-MM-DD date: ${release}")
  endif()
  set(version ${CMAKE_MATCH_1})
  math(EXPR year "${CMAKE_MATCH_2}")
  math(EXPR month "${CMAKE_MATCH_3}")
  math(EXPR day "${CMAKE_MATCH_4}")
  diskorra_weekday(weekday ${year} ${month} ${day})
  list(GET DISKORRA_DAY_NAMES ${weekday} day_name)
  math(EXPR month_index "${month} - 1")
  list(GET DISKORRA_MONTH_NAMES ${month_index} month_name)
  string(APPEND changelog "diskorra (${version}) unstable; urgency=medium\n\n"
                          "  * Release ${version}: the README installed with it describes every behaviour.\n\n"
                          " -- ${DISKORRA_MAINTAINER}  ${day_name}, ${day} ${month_name} ${year} 00:00:00 +0000\n\n")
endforeach()
string(REGEX REPLACE "\n\n$" "\n" changelog "${changelog}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/changelog "${changelog}")
file(REMOVE ${PROJECT_BINARY_DIR}/doc/changelog.gz)
execute_process(COMMAND gzip -9n ${PROJECT_BINARY_DIR}/doc/changelog RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip failed (${gzip_result}) on ${PROJECT_BINARY_DIR}/doc/changelog")
endif()

install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The release's identity, read from package.json: the one place that holds the
# version (npm and Vite read it there too), its release date and the homepage.
# Included before project() so that the project takes the version.

set(IVREL_PACKAGE_JSON ${CMAKE_CURRENT_LIST_DIR}/../package.json)
cmake_path(NORMAL_PATH IVREL_PACKAGE_JSON)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${IVREL_PACKAGE_JSON})
file(READ ${IVREL_PACKAGE_JSON} ivrel_package)

foreach(field version releaseDate homepage)
  string(JSON value ERROR_VARIABLE error GET "${ivrel_package}" ${field})
  if(error)
    message(FATAL_ERROR "package.json: no \"${field}\" (${error})")
  endif()
  string(TOUPPER ${field} upper)
  set(IVREL_PACKAGE_${upper} "${value}")
endforeach()

set(IVREL_VERSION ${IVREL_PACKAGE_VERSION})
set(IVREL_RELEASE_DATE ${IVREL_PACKAGE_RELEASEDATE})
set(IVREL_HOMEPAGE ${IVREL_PACKAGE_HOMEPAGE})
if(NOT IVREL_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "package.json: version \"${IVREL_VERSION}\" is not MAJOR.MINOR.PATCH")
endif()
if(NOT IVREL_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "package.json: releaseDate \"${IVREL_RELEASE_DATE}\" is not YYYY-MM-DD")
endif()

# The release date as seconds since the epoch and in the form of a Debian
# changelog: generated files carry it instead of the time of the build.
execute_process(COMMAND date -u -d ${IVREL_RELEASE_DATE} +%s
  OUTPUT_VARIABLE IVREL_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "package.json: releaseDate \"${IVREL_RELEASE_DATE}\" is not a date")
endif()
execute_process(COMMAND date -u -R -d ${IVREL_RELEASE_DATE}
  OUTPUT_VARIABLE IVREL_RELEASE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)

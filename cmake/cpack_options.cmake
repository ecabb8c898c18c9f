# Read by cpack for each generator. CPackDeb puts
# CPACK_PACKAGE_DESCRIPTION_SUMMARY, which CPack fills from
# project(DESCRIPTION), before the description of every package it makes,
# whenever it differs from CPack's default; the two Debian packages carry
# summaries of their own instead, on the first line of their descriptions.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()

# Checks TEPSIL_ORIGIN and writes the two constants made from it.
if(NOT TEPSIL_ORIGIN MATCHES "^https://([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$")
  message(FATAL_ERROR
    "TEPSIL_ORIGIN must be \"https://\" followed by a host name, with no port, "
    "path or trailing \"/\" (for example https://paste.example.org); got \"${TEPSIL_ORIGIN}\"")
endif()
string(REGEX REPLACE "^https://" "" TEPSIL_ORIGIN_HOST "${TEPSIL_ORIGIN}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/origin.h.in ${CMAKE_BINARY_DIR}/generated/client/app/origin.h @ONLY)

# Read by cpack before it packages a device build (CPACK_PROJECT_CONFIG_FILE):
# the device check deletes a program it refuses, and only an accepted one is
# packaged.
if(NOT EXISTS "${CPACK_FIRSTTEST_PROGRAM}")
  message(FATAL_ERROR "There is no accepted ${CPACK_FIRSTTEST_PROGRAM} to package: "
    "the device check refused the program when it was built (the build's output "
    "says why), or it was not built. Build it with an old-ABI GP2X toolchain, "
    "then run cpack again.")
endif()

# Install-time script: puts each program icon (KR_ICONS, PNG files) into the hicolor theme as
# kruglauf.png, in the folder of the size its PNG header states. Icons not built are skipped.
foreach(icon IN LISTS KR_ICONS)
  if(NOT EXISTS "${icon}")
    message(STATUS "Icon not built, skipped: ${icon}")
    continue()
  endif()
  # Signature (8 bytes), IHDR length and type (8 bytes), then the width as a 32-bit big-endian number.
  file(READ "${icon}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 8 widthHex)
  math(EXPR width "0x${widthHex}")
  file(INSTALL "${icon}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KR_DATADIR}/icons/hicolor/${width}x${width}/apps"
       RENAME kruglauf.png)
endforeach()

# Writes a UTF-8 text file as Shift_JIS (code page 932) with CR LF line ends, for Notepad
# on a Japanese Windows:
#   cmake -DSOURCE=in.txt -DTARGET=out.txt -P cmake/shift-jis-crlf.cmake
# iconv does the conversion and fails on any character code page 932 lacks.
find_program(ICONV iconv REQUIRED)
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP932 ${SOURCE}
                OUTPUT_FILE ${TARGET}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SOURCE}: not convertible to code page 932")
endif()
file(READ ${TARGET}.tmp text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TARGET} "${text}")
file(REMOVE ${TARGET}.tmp)

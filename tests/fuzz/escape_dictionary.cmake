# Writes a libFuzzer dictionary whose bytes above 0x7F are \xNN escapes:
# libFuzzer takes only printable characters as they stand.
# cmake -DINPUT=<code page 936 dictionary> -DOUTPUT=<dictionary> -P escape_dictionary.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
set(text "")
set(at 0)
while(at LESS length)
  string(SUBSTRING "${hex}" ${at} 2 byte)
  math(EXPR at "${at} + 2")
  if(byte MATCHES "^[89a-f]")
    string(APPEND text "\\x${byte}")
  else()
    math(EXPR code "0x${byte}")
    string(ASCII ${code} char)
    string(APPEND text "${char}")
  endif()
endwhile()
file(WRITE ${OUTPUT} "${text}")

# Writes INPUT's bytes as a C++ definition of rt::Bytes SYMBOL().
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from the window definition; do not edit.\n#include \"platform/platform.h\"\n\nnamespace {\nconst unsigned char data[] = {\n    ${bytes}0x00};\n}  // namespace\n\nrt::Bytes ${SYMBOL}() { return {data, ${size}}; }\n")

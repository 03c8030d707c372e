# Writes a C++ source that holds the bytes of a file as a char array and
# returns them from a function, so that the script and stylesheet stay
# ordinary .js and .css files in the source tree. An array has neither the
# delimiter troubles of a raw string nor the length limit some compilers
# put on string literals.
#
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P embed_file.cmake
#
# The function is declared in web/page/client_assets.h and lives in namespace web.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hexLength)
math(EXPR size "${hexLength} / 2")
# Sixteen bytes a line, each as 0xNN.
string(REPEAT "[0-9a-f]" 32 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
set(text "// Generated from ${name} by web/page/embed_file.cmake; edit the file, not this.
#include \"web/page/client_assets.h\"

namespace web {
namespace {

// One byte more than the file, so that an empty file still makes an array.
const char bytes[${size} + 1] = {
    ${bytes}0};

}  // namespace

std::string_view ${FUNCTION}() {
    return {bytes, ${size}};
}

}  // namespace web
")
# Rewritten only when it changes, so that nothing recompiles needlessly.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${text}" @ONLY)

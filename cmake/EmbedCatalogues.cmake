cmake_minimum_required(VERSION 3.25)
# Writes the compiled catalogues into a C++ source: cmake -DOUTPUT=<file.cpp>
# -DCATALOGUES=<language>=<file.mo>|... -P EmbedCatalogues.cmake
string(REPLACE "|" ";" CATALOGUES "${CATALOGUES}")
set(arrays "")
set(entries "")
set(index 0)
list(REMOVE_ITEM CATALOGUES "")
foreach(pair IN LISTS CATALOGUES)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 language)
    list(GET parts 1 file)
    file(READ "${file}" bytes HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
    string(APPEND arrays "const unsigned char kCatalogue${index}[] = {\n    ${bytes}\n};\n")
    string(APPEND entries "    {\"${language}\", kCatalogue${index}, sizeof kCatalogue${index}},\n")
    math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
    set(entries "    {\"\", nullptr, 0},\n")
endif()
file(WRITE "${OUTPUT}.new"
"// Made by the build from po/*.po: edit those.\n#include \"CompiledCatalogues.h\"\n\n"
"namespace telikon {\n\nnamespace {\n${arrays}}  // namespace\n\n"
"const CompiledCatalogue kCompiledCatalogues[] = {\n${entries}};\n"
"const std::size_t kCompiledCatalogueCount = ${index};\n\n}  // namespace telikon\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

# Writes OUTPUT: a C++ source holding every PNG of IMAGES_DIR as a byte array, so the
# program carries its pictures inside the executable.
file(GLOB pictures "${IMAGES_DIR}/*.png")
list(SORT pictures)
set(body "")
set(table "")
set(index 0)
foreach(picture IN LISTS pictures)
  get_filename_component(name "${picture}" NAME_WE)
  file(READ "${picture}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char kPicture${index}[] = {${bytes}};\n")
  string(APPEND table "    {\"${name}\", kPicture${index}, sizeof kPicture${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from the images folder at build time.\n#include \"core/carried_images.h\"\n\nnamespace k29 {\nnamespace {\n${body}\nconst CarriedPicture kPictures[] = {\n${table}};\n}  // namespace\n\nstd::span<const CarriedPicture> CarriedPictures() { return kPictures; }\n\n}  // namespace k29\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)

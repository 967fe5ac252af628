# Libraries built from Debian source packages that have no mingw build;
# scripts/third-party.sh unpacks them into ZELK_THIRD_PARTY.
set(ZELK_THIRD_PARTY "" CACHE PATH "Folder with the unpacked third-party sources")
set(bzip2_dir ${ZELK_THIRD_PARTY}/bzip2)
if(EXISTS ${bzip2_dir}/bzlib.h)
  add_library(zelk_bzip2 STATIC
    ${bzip2_dir}/blocksort.c ${bzip2_dir}/huffman.c ${bzip2_dir}/crctable.c
    ${bzip2_dir}/randtable.c ${bzip2_dir}/compress.c ${bzip2_dir}/decompress.c
    ${bzip2_dir}/bzlib.c)
  target_include_directories(zelk_bzip2 PUBLIC ${bzip2_dir})
  target_compile_options(zelk_bzip2 PRIVATE -w)
else()
  message(FATAL_ERROR "bzip2 sources missing in '${ZELK_THIRD_PARTY}': run ./run build")
endif()

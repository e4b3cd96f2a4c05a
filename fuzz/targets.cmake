# The fuzz targets: kvt_fuzz(NAME LIBS...) for fuzz/NAME.cpp, whose seeds and
# regression inputs live in fuzz/corpus/NAME/. Read by fuzz/CMakeLists.txt
# (libFuzzer executables) and by tests/fuzz_corpus (the corpus replay).
kvt_fuzz(apply engine)
kvt_fuzz(split foundation)
kvt_fuzz(replace_quoted foundation)
kvt_fuzz(info patch_info engine)
kvt_fuzz(evaluate foundation)
kvt_fuzz(matches foundation)
kvt_fuzz(find_quoted foundation)
kvt_fuzz(real foundation)

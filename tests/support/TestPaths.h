#pragma once
// The folders and programs a test program reads or starts. The build writes them into a source of
// each test program (tarvik_test in cmake/Tarvik.cmake) rather than into its compile definitions,
// so that every test program compiles alike and shares one precompiled header.

#include <QString>

struct TTestPathEntry {
    const char *Name;
    const char *Value;
};
// The generated table, ended by a null name.
extern const TTestPathEntry TestPathEntries[];

// "source": the test program's folder; any other name as its CMakeLists gives it (tarvik_test
// PATHS). An unknown name raises std::logic_error.
QString TestPath(const char *name);

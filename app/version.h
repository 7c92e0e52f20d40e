// The program's name and version, as `--version` prints them.
#ifndef TROVANE_APP_VERSION_H_
#define TROVANE_APP_VERSION_H_

// The version is the project's, set once in CMakeLists.txt and handed to
// the compiler; a build that does not hand it over must not invent one.
#ifndef TROVANE_VERSION
#error "TROVANE_VERSION is defined by the build (the CMake project version)"
#endif

namespace trovane {

inline constexpr char kVersionLine[] = "Trovane " TROVANE_VERSION;

}  // namespace trovane

#endif  // TROVANE_APP_VERSION_H_

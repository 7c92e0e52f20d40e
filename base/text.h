// The string every module speaks: a counted byte string in code page 437.
#ifndef TROVANE_BASE_TEXT_H_
#define TROVANE_BASE_TEXT_H_

#include <string>

namespace trovane {

// A counted byte string in code page 437; any byte value may occur.
using Text = std::string;

}  // namespace trovane

#endif  // TROVANE_BASE_TEXT_H_

// Checks of the ImageError a call throws, in place of a try block, a failure
// when nothing is thrown, and a catch around each check.
#pragma once

#include "image/image_error.hpp"

#include <functional>
#include <optional>
#include <string>

namespace diskorra::test {

// Fails the test, at the caller's line, unless call throws an ImageError whose
// text holds fragment; returns that error for checks of its reason and the
// like (nullopt when none was thrown). Other exceptions pass through.
// (The caller's file and line come from compiler builtins: the compilers the
// project builds with do not all have std::source_location.)
std::optional<ImageError> expectImageError(const std::function<void()>& call, const std::string& fragment,
                                           const char* file = __builtin_FILE(), int line = __builtin_LINE());
// As above, and fails too unless the error is of kind.
std::optional<ImageError> expectImageError(const std::function<void()>& call, ErrorKind kind,
                                           const std::string& fragment = {}, const char* file = __builtin_FILE(),
                                           int line = __builtin_LINE());

// The text of the ImageError call throws, to compare whole; "(no error)" when
// call returns. Other exceptions pass through.
std::string imageErrorText(const std::function<void()>& call);

} // namespace diskorra::test

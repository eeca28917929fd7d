// Checks of the ImageError a call throws, in place of a try block, a failure
// when nothing is thrown, and a catch around each check.
#pragma once

#include "image/image_error.hpp"

#include <functional>
#include <optional>
#include <source_location>
#include <string>

namespace diskorra::test {

// Fails the test, at the caller's line, unless call throws an ImageError whose
// text holds fragment; returns that error for checks of its reason and the
// like (nullopt when none was thrown). Other exceptions pass through.
std::optional<ImageError> expectImageError(const std::function<void()>& call, const std::string& fragment,
                                           std::source_location where = std::source_location::current());
// As above, and fails too unless the error is of kind.
std::optional<ImageError> expectImageError(const std::function<void()>& call, ErrorKind kind,
                                           const std::string& fragment = {},
                                           std::source_location where = std::source_location::current());

// The text of the ImageError call throws, to compare whole; "(no error)" when
// call returns. Other exceptions pass through.
std::string imageErrorText(const std::function<void()>& call);

} // namespace diskorra::test

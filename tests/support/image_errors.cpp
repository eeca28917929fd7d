#include "support/image_errors.hpp"

#include <gtest/gtest.h>

namespace diskorra::test {

std::optional<ImageError> expectImageError(const std::function<void()>& call, const std::string& fragment,
                                           std::source_location where) {
    try {
        call();
    } catch (const ImageError& e) {
        if (std::string(e.what()).find(fragment) == std::string::npos)
            ADD_FAILURE_AT(where.file_name(), int(where.line()))
                << "the error \"" << e.what() << "\" does not hold \"" << fragment << "\"";
        return e;
    }
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no error; expected one holding \"" << fragment << "\"";
    return std::nullopt;
}

std::string imageErrorText(const std::function<void()>& call) {
    try {
        call();
    } catch (const ImageError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace diskorra::test

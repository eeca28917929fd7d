/*
 * Joins an error's text and its reason for display; the std::exception overload finds an
 * ImageError by its dynamic type.
 */
#include "image/image_error.hpp"

namespace diskorra {

std::string errorText(const ImageError& error) {
    return error.what() + (error.reason().empty() ? "" : ": " + error.reason());
}

std::string errorText(const std::exception& error) {
    if (const auto* image = dynamic_cast<const ImageError*>(&error)) return errorText(*image);
    return error.what();
}

} // namespace diskorra

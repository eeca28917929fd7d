/*
 * Runs a callable and checks the ImageError it throws. Both expectImageError overloads feed
 * expectError, which differs for them only in whether a kind was given. Failures are reported
 * without throwing, so the test goes on and must itself test the returned optional before using
 * it.
 */
#include "support/image_errors.hpp"

#include <gtest/gtest.h>

namespace diskorra::test {
namespace {

const char* kindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Corrupt: return "Corrupt";
    case ErrorKind::NotAnImage: return "NotAnImage";
    case ErrorKind::Unsupported: return "Unsupported";
    case ErrorKind::Host: return "Host";
    case ErrorKind::Refused: return "Refused";
    case ErrorKind::Cancelled: return "Cancelled";
    }
    return "?";
}

std::optional<ImageError> expectError(const std::function<void()>& call, std::optional<ErrorKind> kind,
                                      const std::string& fragment, const char* file, int line) {
    try {
        call();
    } catch (const ImageError& e) {
        // An empty fragment is found in any text, which is how the overload with a kind can check
        // the kind alone.
        if (std::string(e.what()).find(fragment) == std::string::npos)
            ADD_FAILURE_AT(file, line)
                << "the error \"" << e.what() << "\" does not hold \"" << fragment << "\"";
        // This check does not depend on the one above, so one error can be reported for both its
        // text and its kind.
        if (kind && e.kind() != *kind)
            ADD_FAILURE_AT(file, line)
                << "the error \"" << e.what() << "\" is of kind " << kindName(e.kind()) << ", not " << kindName(*kind);
        // The optional holds its own copy, because the caught object does not outlive the handler.
        return e;
    }
    ADD_FAILURE_AT(file, line)
        << "no error; expected " << (kind ? std::string("a ") + kindName(*kind) + " error" : "one") << " holding \""
        << fragment << "\"";
    return std::nullopt;
}

} // namespace

std::optional<ImageError> expectImageError(const std::function<void()>& call, const std::string& fragment,
                                           const char* file, int line) {
    return expectError(call, std::nullopt, fragment, file, line);
}

std::optional<ImageError> expectImageError(const std::function<void()>& call, ErrorKind kind,
                                           const std::string& fragment, const char* file, int line) {
    return expectError(call, kind, fragment, file, line);
}

// Records no test failure itself; the caller's comparison does that.
std::string imageErrorText(const std::function<void()>& call) {
    try {
        call();
    } catch (const ImageError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace diskorra::test

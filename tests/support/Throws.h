#pragma once
// "This call throws this type with this message", as one gtest assertion.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <typeinfo>

namespace testsupport {

namespace detail {

// Names what was thrown instead, for the failure message.
inline std::string otherThrown(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return std::string("threw ") + typeid(e).name() + " \"" + e.what() + "\"";
    } catch (...) {
        return "threw something that is not a std::exception";
    }
}

}  // namespace detail

// Success when `call` throws an E (or a type derived from it) whose what() is `message`;
// otherwise a failure that says what happened instead. Use as
// EXPECT_TRUE(throwsWith<epub::epubCantWriteFile>([&] { ... }, path)).
template <typename E, typename Call>
::testing::AssertionResult throwsWith(Call&& call, const std::string& message) {
    try {
        call();
    } catch (...) {
        const std::exception_ptr thrown = std::current_exception();
        try {
            std::rethrow_exception(thrown);
        } catch (const E& e) {
            if (message == e.what()) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                   << "threw " << typeid(E).name() << " with \"" << e.what() << "\", not \"" << message << "\"";
        } catch (...) {
            return ::testing::AssertionFailure() << detail::otherThrown(thrown) << ", not " << typeid(E).name();
        }
    }
    return ::testing::AssertionFailure() << "threw nothing, not " << typeid(E).name() << " \"" << message << "\"";
}

}  // namespace testsupport

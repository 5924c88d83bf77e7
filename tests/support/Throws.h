#pragma once
// "This call throws this type with this message", as one gtest assertion.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

namespace testsupport {

namespace detail {

// The type's name as written in the source, for the failure message.
inline std::string typeName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    return status == 0 && name ? name.get() : type.name();
}

// Names what was thrown instead, for the failure message.
inline std::string otherThrown(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return "threw " + typeName(typeid(e)) + " \"" + e.what() + "\"";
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
                   << "threw " << detail::typeName(typeid(E)) << " with \"" << e.what() << "\", not \"" << message << "\"";
        } catch (...) {
            return ::testing::AssertionFailure() << detail::otherThrown(thrown) << ", not " << detail::typeName(typeid(E));
        }
    }
    return ::testing::AssertionFailure() << "threw nothing, not " << detail::typeName(typeid(E)) << " \"" << message << "\"";
}

}  // namespace testsupport

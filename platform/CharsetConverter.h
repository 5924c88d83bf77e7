#pragma once
// Conversion of text between character encodings through the C library's iconv.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// One conversion descriptor, from one encoding to another, released with the object.
class CharsetConverter {
public:
    // What a conversion made, and how many input sequences it had to leave out.
    struct Result {
        std::string text;
        std::size_t skipped = 0;
    };

    // Raises std::system_error (EINVAL) when the C library knows one of the encodings not.
    CharsetConverter(const std::string& from, const std::string& to);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    // Converts all of `input`. A sequence that is invalid in the source encoding, or that the
    // target cannot hold, is left out `unit` bytes at a time (2 for UTF-16: a lone surrogate
    // goes, the rest stays) and counted; an incomplete sequence at the end is left out too.
    Result convert(std::string_view input, std::size_t unit = 1);

private:
    void* descriptor_;
};

}  // namespace platform

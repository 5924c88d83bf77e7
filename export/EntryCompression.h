#pragma once
// The compression of an entry's data before the archive is written: raw deflate as the zip
// library writes it, and whether a picture is worth deflating.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace epub {

// Asked between pieces of long work: true when it is to stop.
using StopCheck = std::function<bool()>;

// Data deflated for an entry, with what its headers record of it.
struct DeflatedData {
    std::string bytes;       // the raw deflate stream
    std::uint64_t size = 0;  // of the data before deflating
    std::uint32_t crc = 0;   // CRC-32 of the data before deflating
};

// The data deflated at level 9 with the zip library's own settings (raw deflate, a window of
// 32 KB, memory level 9), so that it is byte for byte what the library writes when it deflates
// an entry itself. Works through the data in pieces, asking `stopped` before each; false when it
// said stop, the result then being incomplete.
bool deflateData(std::string_view data, DeflatedData& out, const StopCheck& stopped);

// How much of a picture the decision between storing and deflating reads: the whole of a smaller
// picture, this much from the middle of a larger one, where its bulk lies past any headers.
constexpr std::size_t kCompressionSample = 32 * 1024;

// Whether deflate gains less than kLeastGain of the sample's size: then storing costs almost
// nothing in size and saves deflating. A JPEG photo gains 0.1 to 0.3 %, a PNG from nothing to a
// third, an SVG drawing about a half.
constexpr double kLeastGain = 0.01;
bool gainsTooLittle(std::string_view sample);

}  // namespace epub

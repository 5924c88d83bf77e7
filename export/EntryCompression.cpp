// The compression of an entry's data before the archive is written.
#include "export/EntryCompression.h"

#include <zlib.h>

#include <algorithm>

namespace epub {

namespace {

// As the zip library deflates: level 9, a raw stream (no zlib header) of the largest window,
// the largest memory level, the default strategy.
constexpr int kLevel = 9;
constexpr int kRawWindowBits = -MAX_WBITS;
constexpr int kMemoryLevel = MAX_MEM_LEVEL;
// Deflate's slowest input (long runs of few values at level 9) takes about 1 MB a second, so a
// piece this size is done well within the tenth of a second a cancel may wait.
constexpr std::size_t kPiece = 16 * 1024;

class Deflater {
public:
    Deflater() { ok_ = deflateInit2(&stream_, kLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater() {
        if (ok_) deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates `data` into `out`, which it extends; the last piece finishes the stream.
    bool run(std::string_view data, std::string& out, const StopCheck& stopped) {
        if (!ok_) return false;
        out.resize(deflateBound(&stream_, data.size()));
        stream_.next_out = reinterpret_cast<Bytef*>(&out[0]);
        stream_.avail_out = static_cast<uInt>(out.size());
        std::size_t at = 0;
        int status = Z_OK;
        do {
            if (stopped && stopped()) return false;
            const std::size_t piece = std::min(kPiece, data.size() - at);
            stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
            stream_.avail_in = static_cast<uInt>(piece);
            at += piece;
            status = deflate(&stream_, at == data.size() ? Z_FINISH : Z_NO_FLUSH);
        } while (status == Z_OK && at < data.size());
        // The bound leaves room for all of it: one more call finishes what is pending.
        while (status == Z_OK) status = deflate(&stream_, Z_FINISH);
        if (status != Z_STREAM_END) return false;
        out.resize(stream_.total_out);
        // The room was the bound, about the data's size: what a well deflated page leaves of it
        // is given back, as the data waits for its turn in the archive.
        if (out.capacity() > 2 * out.size()) out.shrink_to_fit();
        return true;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
};

}  // namespace

bool deflateData(std::string_view data, DeflatedData& out, const StopCheck& stopped) {
    out.size = data.size();
    out.crc = static_cast<std::uint32_t>(crc32_z(0L, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    Deflater deflater;
    return deflater.run(data, out.bytes, stopped);
}

bool gainsTooLittle(std::string_view sample) {
    if (sample.empty()) return true;
    Deflater deflater;
    std::string deflated;
    if (!deflater.run(sample, deflated, {})) return false;
    return static_cast<double>(deflated.size()) > (1.0 - kLeastGain) * static_cast<double>(sample.size());
}

}  // namespace epub

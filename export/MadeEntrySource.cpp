// The zip library's source of an entry made ahead by a FolderPacker.
#include "export/MadeEntrySource.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>

#include "export/FolderPacker.h"

namespace epub {

namespace {

// The general purpose flags the zip library gives an entry it deflates at level 9: bits 1 and 2
// tell the deflate level, "maximum" here.
constexpr zip_uint16_t kMaximumDeflation = 0x0002;
constexpr zip_uint16_t kDeflationBits = 0x0006;

class MadeEntry {
public:
    MadeEntry(FolderPacker& packer, std::size_t index, const std::function<bool()>& cancelled)
        : packer_(packer), index_(index), cancelled_(cancelled) {
        zip_error_init(&error_);
    }
    ~MadeEntry() { zip_error_fini(&error_); }
    MadeEntry(const MadeEntry&) = delete;
    MadeEntry& operator=(const MadeEntry&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* self = static_cast<MadeEntry*>(state);
        if (command == ZIP_SOURCE_FREE) {
            delete self;
            return 0;
        }
        return self->run(data, length, command);
    }

private:
    // Nothing may leave here as an exception: the library is C.
    zip_int64_t run(void* data, zip_uint64_t length, zip_source_cmd_t command) noexcept {
        switch (command) {
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES,
                                                      ZIP_SOURCE_SUPPORTS, -1);
            case ZIP_SOURCE_STAT: {
                // The library asks before it opens the entry: its sizes are known only once it is made.
                if (!ready()) return -1;
                auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
                if (!stat) return -1;
                zip_stat_init(stat);
                stat->size = size_;
                stat->comp_size = compressedSize_;
                stat->crc = crc_;
                stat->mtime = mtime_;
                stat->comp_method = ZIP_CM_DEFLATE;
                stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
                auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error_);
                if (!attributes) return -1;
                if (!ready()) return -1;
                attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS | ZIP_FILE_ATTRIBUTES_HOST_SYSTEM |
                                     ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
                attributes->general_purpose_bit_flags = kMaximumDeflation;
                attributes->general_purpose_bit_mask = kDeflationBits;
                // As the library's own file source gives them: the file's mode, and the DOS
                // read-only flag when its owner may not write it.
                attributes->host_system = ZIP_OPSYS_UNIX;
                attributes->external_file_attributes = (mode_ << 16) | ((mode_ & S_IWUSR) ? 0u : 1u);
                return sizeof(zip_file_attributes_t);
            }
            case ZIP_SOURCE_OPEN:
                if (!ready() || done_) return fail(ZIP_ER_READ);
                at_ = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                const std::size_t count = static_cast<std::size_t>(std::min<zip_uint64_t>(length, compressedSize_ - at_));
                if (count > 0 && !packer_.read(index_, at_, data, count)) return fail(ZIP_ER_READ);
                at_ += count;
                return static_cast<zip_int64_t>(count);
            }
            case ZIP_SOURCE_CLOSE:
                if (!done_ && at_ == compressedSize_) {
                    done_ = true;
                    packer_.written(index_);
                }
                return 0;
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, length);
            default:
                return fail(ZIP_ER_OPNOTSUPP);
        }
    }

    // Waits for the entry once; what it gives is kept for the library's later questions.
    bool ready() noexcept {
        if (state_ == State::Waiting) {
            bool made = false;
            try {
                made = packer_.ready(index_, cancelled_);
            } catch (...) {
            }
            if (made) {
                const FolderPacker::Facts facts = packer_.facts(index_);
                size_ = facts.size;
                compressedSize_ = facts.compressedSize;
                crc_ = facts.crc;
                mtime_ = facts.mtime;
                mode_ = facts.mode;
            }
            state_ = made ? State::Made : State::Failed;
        }
        if (state_ == State::Failed) fail(packer_.cancelled() ? ZIP_ER_CANCELLED : ZIP_ER_READ);
        return state_ == State::Made;
    }

    zip_int64_t fail(int code) noexcept {
        zip_error_set(&error_, code, 0);
        return -1;
    }

    enum class State { Waiting, Made, Failed };

    FolderPacker& packer_;
    const std::size_t index_;
    const std::function<bool()>& cancelled_;
    zip_error_t error_;
    State state_ = State::Waiting;
    zip_uint64_t size_ = 0;
    zip_uint64_t compressedSize_ = 0;
    zip_uint32_t crc_ = 0;
    time_t mtime_ = 0;
    zip_uint32_t mode_ = 0;
    zip_uint64_t at_ = 0;
    bool done_ = false;  // the data was copied whole and given back
};

}  // namespace

zip_source* madeEntrySource(zip* archive, FolderPacker& packer, std::size_t index, const std::function<bool()>& cancelled) {
    auto* entry = new MadeEntry(packer, index, cancelled);
    zip_source_t* source = zip_source_function(archive, &MadeEntry::callback, entry);
    if (!source) delete entry;
    return source;
}

}  // namespace epub

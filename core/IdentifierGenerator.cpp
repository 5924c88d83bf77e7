// Identifiers for books and resources: random version-4 UUIDs.
#include "core/IdentifierGenerator.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace epub {

std::u16string newIdentifier() {
    // The generator is not safe to share between threads; one per thread keeps it lock-free.
    thread_local boost::uuids::random_generator generator;
    const std::string text = boost::uuids::to_string(generator());
    return std::u16string(text.begin(), text.end());
}

}  // namespace epub

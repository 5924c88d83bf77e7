// Book and resource identifiers: random UUIDs, and name-based ones for books that carry their own ID.
#include "core/IdentifierGenerator.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "platform/Strings.h"

namespace epub {

const char kBookNamespace[] = "dc903485-06c9-4fc9-8575-a0b02f9967a2";

namespace {

std::u16string text(const boost::uuids::uuid& id) {
    const std::string narrow = boost::uuids::to_string(id);
    return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace

std::u16string newIdentifier() {
    // The generator is not safe to share between threads; one per thread keeps it lock-free.
    thread_local boost::uuids::random_generator generator;
    return text(generator());
}

std::u16string nameIdentifier(const std::u16string& name) {
    static const boost::uuids::uuid space = boost::uuids::string_generator()(kBookNamespace);
    // The narrow overload hashes the bytes as they are; the wide one would hash wchar_t units.
    return text(boost::uuids::name_generator_sha1(space)(platform::toUtf8(name)));
}

}  // namespace epub

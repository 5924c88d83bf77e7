// The package-document comparators on arbitrary documents. An input with the separator is two
// documents, any other is compared with itself. A document never differs from itself, and the
// answer does not depend on the order of the two.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tools/CEPubContentOpfComarator.h"
#include "tools/CEPubTocNcxComarator.h"

namespace {

enum class Outcome { Equal, Different, Unparsed };

Outcome compare(const CComparator& comparator, const std::string& first, const std::string& second) {
    const std::vector<unsigned char> a(first.begin(), first.end());
    const std::vector<unsigned char> b(second.begin(), second.end());
    const epub::ComparisonResult result = comparator.Compare(a, b);
    if (result.isEqual()) return Outcome::Equal;
    return result.message.find("Can't parse XML") == 0 ? Outcome::Unparsed : Outcome::Different;
}

void check(const CComparator& comparator, const char* name, const fuzzsupport::Split& input) {
    if (compare(comparator, input.first, input.first) == Outcome::Different)
        fuzzsupport::fail(std::string(name) + ": a document differs from itself");
    if (!input.split) return;
    const bool forth = compare(comparator, input.first, input.second) == Outcome::Equal;
    const bool back = compare(comparator, input.second, input.first) == Outcome::Equal;
    if (forth != back) fuzzsupport::fail(std::string(name) + ": the answer depends on the order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzsupport::Split input = fuzzsupport::splitInput(data, size);
    check(epub::CEPubContentOpfComarator(), "content.opf", input);
    check(epub::CEPubTocNcxComarator(), "toc.ncx", input);
    return 0;
}

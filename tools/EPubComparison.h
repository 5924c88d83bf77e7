#pragma once
// Entry-by-entry comparison of two EPUB files.
#include <string>
#include <vector>

#include "tools/CBinaryComparator.h"
#include "tools/CEPubContentOpfComarator.h"
#include "tools/CEPubTocNcxComarator.h"
#include "tools/ComparisonResult.h"

namespace epub {

// The comparators of one comparison: ordinary entries, "content.opf", and the navigation
// documents "toc.ncx" and "nav.xhtml".
struct CComparatorSet {
    CBinaryComparator binary;
    CEPubContentOpfComarator contentOpf;
    CEPubTocNcxComarator tocNcx;
};

// Compares the books at the two UTF-8 paths; every failure is in the result, and its message
// names the book as the caller gave it.
ComparisonResult CompareEPubBooks(const std::string& file1, const std::string& file2);

// Equal when both books hold the same entries with equal contents; Different, with the reason,
// when they do not or an entry cannot be read; Failed when a package document is too large to
// compare as XML and its bytes differ. CZipException (a book that cannot be read or opened, or
// an interrupted comparison) passes through. Ordinary entries are compared in pieces; package
// documents are read whole up to kPackageDocumentLimit, beyond which only equal bytes are equal.
ComparisonResult CompareEPubFiles(const std::string& file1, const std::string& file2,
                                  const CComparatorSet& comparators);
// Compares the contents of the entry `name` with the comparator its file name calls for.
ComparisonResult CompareEntry(const std::string& name, const std::vector<unsigned char>& first,
                              const std::vector<unsigned char>& second, const CComparatorSet& comparators);

}  // namespace epub

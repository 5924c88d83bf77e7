#pragma once
// Entry-by-entry comparison of two EPUB files.
#include <string>
#include <vector>

#include "tools/CBinaryComparator.h"
#include "tools/CEPubContentOpfComarator.h"
#include "tools/CEPubTocNcxComarator.h"

namespace epub {

// The comparators of one comparison: ordinary entries, "content.opf", and the navigation
// documents "toc.ncx" and "nav.xhtml".
struct CComparatorSet {
    CBinaryComparator binary;
    CEPubContentOpfComarator contentOpf;
    CEPubTocNcxComarator tocNcx;
};

enum class ComparisonOutcome {
    Equal,
    Different,  // message: why the books are not equal
    Failed,     // message: why they could not be compared
};

struct ComparisonResult {
    ComparisonOutcome outcome = ComparisonOutcome::Failed;
    std::string message;
};

// Compares the books at the two UTF-8 paths; every failure is in the result, and its message
// names the book as the caller gave it.
ComparisonResult CompareEPubBooks(const std::string& file1, const std::string& file2);

// Returns when both books hold the same entries with equal contents. Raises
// CEPubCompareException when they differ or an entry cannot be read; CZipException (a book that
// cannot be read or opened) passes through. Ordinary entries are compared in pieces; package
// documents are read whole up to kPackageDocumentLimit, beyond which only equal bytes are equal
// and a difference raises CEPubCompareFailure.
void CompareEPubFiles(const std::string& file1, const std::string& file2,
                      const CComparatorSet& comparators);
// Compares the contents of the entry `name` with the comparator its file name calls for;
// raises CEPubCompareException with the comparator's reason.
void CompareEntry(const std::string& name, const std::vector<unsigned char>& first,
                  const std::vector<unsigned char>& second, const CComparatorSet& comparators);

}  // namespace epub

#pragma once
// The importer of HTML pages.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/SizeLimits.h"
#include "import/epubResourceImporter.h"

namespace epubImport {

// An HTML page (or any file that is not a picture by name, when its bytes are text) becomes a
// cleaned XHTML page with its images copied in.
class epubHtmlResourceImport : public epubResourceImporter {
public:
    using epubResourceImporter::epubResourceImporter;
    void importInto(std::shared_ptr<epub::epubBook> book, const std::u16string& title) override;

    // Why the first bytes of a file (kHeadBytes, or all of a shorter file) show that it is not
    // worth reading; empty when they do not.
    using HeadCheck = std::function<std::u16string(std::string_view head)>;
    static constexpr std::size_t kHeadBytes = 64 * 1024;

    // The whole file as bytes, read only when it is a regular file of at most `limit` bytes whose
    // first bytes `refuseHead` does not refuse. Raises epubCantReadFile with the path and why
    // (epubRefusedFile for a file refused for its size or its first bytes).
    static std::string readFileBytes(const std::u16string& path, std::uint64_t limit = epub::kPageSizeLimit,
                                     const HeadCheck& refuseHead = {});
    // Percent escapes decoded.
    static std::u16string unescapePath(const std::u16string& path);

private:
    std::string cleanedPage(std::size_t& elementsCut) const;
};

}  // namespace epubImport

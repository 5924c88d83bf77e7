// Why a file a page refers to was left out, when adding it to the book failed.
#include "import/LeftOutReason.h"

#include "core/epubExceptions.h"

namespace epubImport {

std::u16string leftOutReason(const char16_t* failed) {
    try {
        throw;
    } catch (const epub::epubCancel&) {
        throw;
    } catch (const epub::epubRefusedFile& e) {
        return e.reason();
    } catch (const epub::epubRuntimeException& e) {
        return failed + std::u16string(e.message());
    }
}

}  // namespace epubImport

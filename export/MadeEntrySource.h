#pragma once
// The zip library's source of an entry made ahead by a FolderPacker (a saved page, or a file
// deflated ahead): deflated data the library copies as it is.
#include <cstddef>
#include <functional>

struct zip;
struct zip_source;

namespace epub {

class FolderPacker;

// A source of `archive` for entry `index` of `packer`: when the library comes to the entry it
// waits for it (asking `cancelled`), reports it deflated, with its sizes and CRC, so that the
// library copies its bytes instead of deflating them, and lets the packer drop them once copied.
// A wait that fails fails the library's writing; the packer then tells why. Null when the library
// cannot make a source. `packer` and `cancelled` outlive the archive.
zip_source* madeEntrySource(zip* archive, FolderPacker& packer, std::size_t index,
                            const std::function<bool()>& cancelled);

}  // namespace epub

#pragma once
// Zip archives and small books for the tests, written with libzip.
#include <cstdint>
#include <string>
#include <vector>

namespace toolstest {

struct ZipEntry {
    std::string name;
    std::string content;
    bool stored = false;  // else deflated
};

// Writes the entries in the given order.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// Header fields of an entry, patched in its local and its central header alike.
enum class Field { Flags, Method, Crc, UncompressedSize };
void patchEntry(std::string& zip, const std::string& name, Field field, std::uint32_t value);
// Offset of the entry's compressed data.
std::size_t dataOffset(const std::string& zip, const std::string& name);

// Broken archives as they come from outside: cut short, with a damaged central directory, or
// with `entry` encrypted, compressed by an unknown method or declaring about 4 GB of content.
enum class Damage { Truncated, CentralDirectory, Encrypted, UnknownMethod, HugeSize };
std::string damaged(std::string zip, Damage damage, const std::string& entry);

// A small book laid out like the exports of this plug-in: mimetype, container.xml,
// content.opf and toc.ncx carrying `uuid`, one page and two images.
std::vector<ZipEntry> sampleBook(const std::string& uuid);
ZipEntry* findEntry(std::vector<ZipEntry>& entries, const std::string& name);
void replaceAll(std::string& text, const std::string& from, const std::string& to);

// Bytes of the JPEG and PNG fixtures.
std::string jpegFixture();
std::string pngFixture();

}  // namespace toolstest

// Zip archives and small books for the tests, written with libzip, and damage done to them.
#include "ZipFixtures.h"

#include <zip.h>

#include <stdexcept>

#include "TestSupport.h"

namespace toolstest {

// Entries are added one by one, but libzip compresses and writes them in zip_close, so the archive
// counts as written when that has succeeded. Each way out by exception discards the open archive
// first.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE drops what an existing file at this path held, so a test may write to the same
    // name repeatedly.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + path);
    for (const auto& entry : entries) {
        // The source refers to the entry's bytes without copying them, and the final 0 tells
        // libzip not to free them. `entries` must therefore stay unchanged until zip_close below.
        zip_source_t* source =
            zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        const zip_int64_t index =
            zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // The archive takes over the source when the add succeeds. After a failure it still
        // belongs to this function and has to be freed here.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + entry.name);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path);
    }
}

namespace {

// ZIP numbers are little-endian: the bytes 2E 00 read as 0x002E, which is 46. The casts keep a
// byte such as 0xF0 from being sign-extended where char is signed. The caller makes sure that at +
// 1 is inside the string.
std::uint32_t read16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

// The half at the lower address is the low one: F0 FF FF FF gives 0xFFF0 | 0xFFFF << 16, which is
// 0xFFFFFFF0.
std::uint32_t read32(const std::string& s, std::size_t at) {
    return read16(s, at) | read16(s, at + 2) << 16;
}

// Stores the low byte first, the reverse of read16 and read32: 77 in two bytes becomes 4D 00. The
// bytes are overwritten in place, so the string keeps its length and offsets found earlier stay
// valid.
void write(std::string& s, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Central header of the entry, found by name.
std::size_t centralHeader(const std::string& zip, const std::string& name) {
    // Looks for the signature that starts a central header; local headers carry a different one.
    // After a header of another name the search goes on behind its four signature bytes.
    for (std::size_t at = zip.find("PK\1\2"); at != std::string::npos;
         at = zip.find("PK\1\2", at + 4)) {
        // In a central header the name's length is at offset 28 and the name itself follows the 46
        // fixed bytes.
        const std::uint32_t nameLength = read16(zip, at + 28);
        if (zip.compare(at + 46, nameLength, name) == 0 && nameLength == name.size()) return at;
    }
    throw std::runtime_error("no entry " + name);
}

}  // namespace

// Changes header bytes alone; the entry's data and the archive's length stay as they were. A name
// that is not in the archive raises the runtime_error of centralHeader.
void patchEntry(std::string& zip, const std::string& name, Field field, std::uint32_t value) {
    const std::size_t central = centralHeader(zip, name);
    // The central header keeps the position of the entry's local header at offset 42.
    const std::size_t local = read32(zip, central + 42);
    struct Place {
        std::size_t local, central;
        int bytes;
    };
    // Offsets are from the start of each header. The central ones are 2 higher because that header
    // has one more two-byte field near its start. The last branch stands for
    // Field::UncompressedSize, so a new Field value needs its own branch before it.
    const Place place = field == Field::Flags    ? Place{6, 8, 2}
                        : field == Field::Method ? Place{8, 10, 2}
                        : field == Field::Crc    ? Place{14, 16, 4}
                                                 : Place{22, 24, 4};
    write(zip, local + place.local, value, place.bytes);
    write(zip, central + place.central, value, place.bytes);
}

// The data follows the local header: 30 fixed bytes, the name and the extra field, whose lengths
// are at 26 and 28. They are read from the local header because its extra field may differ in
// length from the central one. For "bad.bin" without an extra field the data starts 30 + 7 = 37
// bytes behind the header.
std::size_t dataOffset(const std::string& zip, const std::string& name) {
    const std::size_t local = read32(zip, centralHeader(zip, name) + 42);
    return local + 30 + read16(zip, local + 26) + read16(zip, local + 28);
}

// Works on its own copy of `zip`, so one good archive can serve for several kinds of damage.
// `entry` matters to the last three kinds; the first two ignore it.
std::string damaged(std::string zip, Damage damage, const std::string& entry) {
    switch (damage) {
        case Damage::Truncated:
            return zip.substr(0, zip.size() / 2);
        case Damage::CentralDirectory:
            // Spoils the signature of the first central header and leaves the later ones alone.
            // The archive must have at least one entry.
            zip.replace(zip.find("PK\1\2"), 4, "XXXX");
            break;
        case Damage::Encrypted:
            // Bit 0 of the flags marks an entry as encrypted. The data itself stays plain, and the
            // other flag bits are cleared by the overwrite.
            patchEntry(zip, entry, Field::Flags, 1);
            break;
        case Damage::UnknownMethod:
            patchEntry(zip, entry, Field::Method, 77);
            break;
        case Damage::HugeSize:
            // This is 4294967280, 16 less than 2^32. It stays below 0xFFFFFFFF, which in a ZIP
            // header refers the reader to a ZIP64 field for the real size.
            patchEntry(zip, entry, Field::UncompressedSize, 0xFFFFFFF0u);
            break;
    }
    return zip;
}

// `uuid` goes into the package document and into the NCX, so two sample books with different uuids
// differ in those two entries and nowhere else. It is inserted unescaped and must not contain
// markup characters.
std::vector<ZipEntry> sampleBook(const std::string& uuid) {
    const std::string opf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\" "
        "version=\"2.0\">\n"
        "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
        "    <dc:identifier id=\"BookId\" opf:scheme=\"UUID\">urn:uuid:" +
        uuid +
        "</dc:identifier>\n"
        "    <dc:title>Sample</dc:title>\n"
        "    <dc:date>2024-01-01</dc:date>\n"
        "    <dc:language>en</dc:language>\n"
        "  </metadata>\n"
        "  <manifest>\n"
        "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
        "    <item id=\"part\" href=\"Text/Part.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
        "    <item id=\"a\" href=\"Images/a.jpg\" media-type=\"image/jpeg\"/>\n"
        "    <item id=\"b\" href=\"Images/b.png\" media-type=\"image/png\"/>\n"
        "  </manifest>\n"
        "  <spine toc=\"ncx\"><itemref idref=\"part\"/></spine>\n"
        "</package>\n";
    const std::string ncx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
        "  <head>\n"
        "    <meta name=\"dtb:uid\" content=\"urn:uuid:" +
        uuid +
        "\"/>\n"
        "    <meta name=\"dtb:depth\" content=\"1\"/>\n"
        "  </head>\n"
        "  <docTitle><text>Sample</text></docTitle>\n"
        "  <navMap>\n"
        "    <navPoint id=\"navPoint-1\" playOrder=\"1\">\n"
        "      <navLabel><text>Chapter one</text></navLabel>\n"
        "      <content src=\"Text/Part.xhtml#chapter_Id_1\"/>\n"
        "    </navPoint>\n"
        "  </navMap>\n"
        "</ncx>\n";
    // EPUB wants mimetype first and uncompressed, so it leads the list and is the one stored
    // entry. The hrefs in the package document are relative to OEBPS/, and the NCX target
    // chapter_Id_1 is the id of the page's heading: rename these together.
    return {
        {"mimetype", "application/epub+zip", true},
        {"META-INF/container.xml",
         "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
         "full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
         "</rootfiles></container>\n"},
        {"OEBPS/content.opf", opf},
        {"OEBPS/toc.ncx", ncx},
        {"OEBPS/Text/Part.xhtml",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><h1 id=\"chapter_Id_1\">Chapter "
         "one</h1><img src=\"../Images/a.jpg\"/></body></html>"},
        {"OEBPS/Images/a.jpg", jpegFixture()},
        {"OEBPS/Images/b.png", pngFixture()},
    };
}

// The pointer leads into `entries`, so it can be used to edit the content, but it is lost once the
// vector grows or is destroyed. The result is not null, because a missing name throws.
ZipEntry* findEntry(std::vector<ZipEntry>& entries, const std::string& name) {
    for (auto& entry : entries)
        if (entry.name == name) return &entry;
    throw std::runtime_error("no entry " + name);
}

// The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
// again: "a" to "aa" turns "aba" into "aabaa". `from` must not be empty.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// EPUB_SOURCE_DIR has to be defined by the build as a string literal, since it is joined to the
// path at compile time.
std::string jpegFixture() {
    return testsupport::readFile(EPUB_SOURCE_DIR "/tests/fixtures/small.jpg");
}
std::string pngFixture() {
    return testsupport::readFile(EPUB_SOURCE_DIR "/tests/fixtures/small.png");
}

}  // namespace toolstest

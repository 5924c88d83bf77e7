#pragma once
// Extraction of the images of an EPUB into a folder.
#include <string>
#include <vector>

struct lua_State;
class CZipReader;

namespace epub {

// True when the name, case-folded (ASCII) and with "\" read as "/", begins with "oebps/images".
bool IsImageEntry(const std::string& name);
// Writes the entry's content to `path`; false when the entry cannot be read or the file written.
bool WriteEntryToFile(CZipReader& reader, int index, const std::string& path);
// Fills `paths` with the files written (outdir + "/" + the entry's file name), in archive order.
// Raises CEPubExtractException; files written before the failing entry stay.
void ExtractImages(const std::string& outdir, std::vector<std::string>& paths, CZipReader& reader);

}  // namespace epub

// Script function FromEPub(epub, outdir).
int luaFromEPub(lua_State* L);

#pragma once
// Extraction of the images of an EPUB into a folder.
#include <string>
#include <vector>

struct lua_State;
class CZipReader;

namespace epub {

bool IsImageEntry(const std::string& name);
bool WriteEntryToFile(CZipReader& reader, int index, const std::string& path);
// Fills `paths` with the files written, in archive order; raises CEPubExtractException.
void ExtractImages(const std::string& outdir, std::vector<std::string>& paths, CZipReader& reader);

}  // namespace epub

// Script function FromEPub(epub, outdir).
int luaFromEPub(lua_State* L);

-- A book with every kind of metadata key, a picture whose name lies about its type and a page
-- that assistive technology would stumble over: epubcheck reports nothing at all, and the
-- package and pages say what they hold.
local source, work = arg[1], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, output, writeFile, readAll = lib.quoted, lib.output, lib.writeFile, lib.readAll
local check = lib.recordCallbacks()

local jar = "/usr/share/java/epubcheck.jar"
assert(os.execute("test -f " .. jar .. " && command -v java >/dev/null") == 0, "epubcheck is not installed")

local photo = work .. "/photo.jpg"  -- PNG bytes
writeFile(photo, readAll(source .. "/tests/fixtures/small.png"))
local page = work .. "/keys.html"
writeFile(page, [[<html lang="de"><head><title>Tasten</title></head><body>
<p><a href="#a" accesskey="n">weiter</a> <a href="#b" accesskey="N">auch weiter</a></p>
<dl><dt id="a">Begriff</dt><dd>Erkl&auml;rung</dd><dt id="b">ohne</dt></dl></body></html>]])

local target = work .. "/metadata.epub"
local book = MakeEPub(target)
assert(book:InsertImage(photo, "Harbour"))
assert(book:InsertImage(page, ""))
local metadata = {
  { "Title", "Keys" }, { "Language", "en-GB" },
  { "Contributor", "C" }, { "Coverage", "Coast" }, { "Creator", "Cr" }, { "Description", "D" },
  { "Format", "F" }, { "Identifier", "I" }, { "Relation", "R" }, { "Rights", "All" }, { "Source", "S" },
  { "Subject", "Su" }, { "Type", "T" },
  { "Series", "Coast" }, { "Keywords", "sea, ferry" }, { "Cover", "Images/secimage.png" }, { "Edition", "2" },
  { "schema:accessibilityFeature", "displayTransformability" },
  { "dcterms:conformsTo", "EPUB Accessibility 1.1 - WCAG 2.1 Level AA" },
}
for _, pair in ipairs(metadata) do assert(book:SetMetadata(pair[1], pair[2]), pair[1]) end
assert(book:Close())
check("MakeEPub:OK,InsertImage:OK,InsertImage:OK," .. string.rep("SetMetadata:OK,", #metadata) .. "Close:OK", "book")

local report = output("java -jar " .. jar .. " " .. quoted(target) .. " 2>&1")
assert(report:find("Messages: 0 fatals / 0 errors / 0 warnings / 0 infos", 1, true), "epubcheck:\n" .. report)

local function entry(name) return output("unzip -p " .. quoted(target) .. " " .. quoted("OEBPS/" .. name)) end
local opf = entry("content.opf")
for _, wanted in ipairs({ "<dc:rights>All</dc:rights>", "<dc:coverage>Coast</dc:coverage>", "<dc:type>T</dc:type>",
  '<meta name="Series" content="Coast"/>', '<meta name="Keywords" content="sea, ferry"/>',
  '<meta name="Cover" content="Images/secimage.png"/>', '<meta name="Edition" content="2"/>',
  '<item id="secimage.png" href="Images/secimage.png" media-type="image/png"/>',
  '<meta name="schema:accessibilityFeature" content="alternativeText"/>',
  '<meta name="schema:accessibilityFeature" content="displayTransformability"/>',
  '<meta name="dcterms:conformsTo" content="EPUB Accessibility 1.1 - WCAG 2.1 Level AA"/>' }) do
  assert(opf:find(wanted, 1, true), "content.opf lacks " .. wanted .. "\n" .. opf)
end
for _, unwanted in ipairs({ "<dc:series", "<dc:keywords", "<dc:cover>", "<dc:edition", "secimage.jpg", "image/jpeg" }) do
  assert(not opf:find(unwanted, 1, true), "content.opf has " .. unwanted .. "\n" .. opf)
end

-- The picture's page is in the book's language and its title is the picture's text; the page
-- keeps its own language, and each access key and term is mended.
local image = entry("Text/Part.xhtml")
assert(image:find('<html xmlns="http://www.w3.org/1999/xhtml" lang="en%-GB" xml:lang="en%-GB">'), image)
assert(image:find('<img alt="Harbour" src="../Images/secimage.png"/>', 1, true), image)
local keys = entry("Text/Part00002.xhtml")
assert(keys:find('lang="de" xml:lang="de"', 1, true), keys)
local _, accessKeys = keys:gsub("accesskey=", "")
assert(accessKeys == 1, keys)
assert(keys:find("<dt id=\"b\">ohne</dt>%s*<dd/>%s*</dl>"), keys)

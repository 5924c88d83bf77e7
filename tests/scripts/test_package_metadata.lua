-- A book with every kind of metadata key, a cover, a picture whose name lies about its type and
-- a page that assistive technology would stumble over, as an EPUB 2 and as an EPUB 3 book:
-- epubcheck reports nothing at all, and the package and pages say what they hold.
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

-- What each version's package says of the same calls.
local versions = {
  ["2"] = {
    opf = { '<package xmlns="http://www.idpf.org/2007/opf" unique-identifier="BookID" version="2.0">',
      '<meta name="schema:accessibilityFeature" content="alternativeText"/>',
      '<meta name="schema:accessibilityFeature" content="displayTransformability"/>',
      '<meta name="dcterms:conformsTo" content="EPUB Accessibility 1.1 - WCAG 2.1 Level AA"/>',
      '<item id="secimage.png" href="Images/secimage.png" media-type="image/png"/>',
      '<guide>\r\n<reference type="cover" title="Cover" href="Text/Cover.xhtml"/>\r\n</guide>' },
    notOpf = { "dcterms:modified", "properties=", "nav.xhtml", "refines" },
    doctype = '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">',
  },
  ["3"] = {
    opf = { '<package xmlns="http://www.idpf.org/2007/opf" unique-identifier="BookID" version="3.0" xml:lang="en-GB">',
      '<meta property="schema:accessibilityFeature">alternativeText</meta>',
      '<meta property="schema:accessibilityFeature">displayTransformability</meta>',
      '<meta property="dcterms:conformsTo">EPUB Accessibility 1.1 - WCAG 2.1 Level AA</meta>',
      '<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>',
      '<item id="secimage.png" href="Images/secimage.png" media-type="image/png" properties="cover-image"/>' },
    notOpf = { "<guide", "opf:", 'name="schema:' },
    -- The time of the export, to the second, in UTC.
    pattern = '<meta property="dcterms:modified">%d%d%d%d%-%d%d%-%d%dT%d%d:%d%d:%d%dZ</meta>',
    doctype = "<!DOCTYPE html>\r\n",
  },
}

for version, expected in pairs(versions) do
  local target = work .. "/metadata" .. version .. ".epub"
  local book = MakeEPub(target)
  assert(book:SetMetadata("EPUBVersion", version))
  assert(book:InsertImage(photo, "Harbour"))
  assert(book:InsertImage(page, ""))
  local metadata = {
    { "Title", "Keys" }, { "Language", "en-GB" },
    { "Contributor", "C" }, { "Coverage", "Coast" }, { "Creator", "Cr" }, { "Description", "D" },
    { "Format", "F" }, { "Identifier", "I" }, { "Relation", "R" }, { "Rights", "All" }, { "Source", "S" },
    { "Subject", "Su" }, { "Type", "T" },
    { "Series", "Coast" }, { "Keywords", "sea, ferry" }, { "Edition", "2" },
    -- The page's picture is the cover too: the book holds it once.
    { "Cover", photo },
    { "schema:accessibilityFeature", "displayTransformability" },
    { "dcterms:conformsTo", "EPUB Accessibility 1.1 - WCAG 2.1 Level AA" },
  }
  for _, pair in ipairs(metadata) do assert(book:SetMetadata(pair[1], pair[2]), pair[1]) end
  assert(book:Close())
  check("MakeEPub:OK,SetMetadata:OK,InsertImage:OK,InsertImage:OK," .. string.rep("SetMetadata:OK,", #metadata) ..
    "Close:OK", "book " .. version)

  local report = output("java -jar " .. jar .. " " .. quoted(target) .. " 2>&1")
  assert(report:find("Messages: 0 fatals / 0 errors / 0 warnings / 0 infos", 1, true), "epubcheck:\n" .. report)

  local function entry(name) return output("unzip -p " .. quoted(target) .. " " .. quoted("OEBPS/" .. name)) end
  local opf = entry("content.opf")
  for _, wanted in ipairs({ "<dc:rights>All</dc:rights>", "<dc:coverage>Coast</dc:coverage>", "<dc:type>T</dc:type>",
    '<meta name="Series" content="Coast"/>', '<meta name="Keywords" content="sea, ferry"/>',
    '<meta name="Edition" content="2"/>', '<meta name="cover" content="secimage.png"/>',
    '<spine toc="ncx">\r\n<itemref idref="Cover.xhtml"/>\r\n<itemref idref="Part.xhtml"/>' }) do
    assert(opf:find(wanted, 1, true), version .. ": content.opf lacks " .. wanted .. "\n" .. opf)
  end
  for _, wanted in ipairs(expected.opf) do
    assert(opf:find(wanted, 1, true), version .. ": content.opf lacks " .. wanted .. "\n" .. opf)
  end
  for _, unwanted in ipairs({ "<dc:series", "<dc:keywords", "<dc:cover>", "<dc:edition", 'name="Cover"',
    "secimage.jpg", "secimage00002", "image/jpeg" }) do
    assert(not opf:find(unwanted, 1, true), version .. ": content.opf has " .. unwanted .. "\n" .. opf)
  end
  if expected.pattern then assert(opf:find(expected.pattern), version .. ": content.opf lacks " .. expected.pattern .. "\n" .. opf) end
  for _, unwanted in ipairs(expected.notOpf) do
    assert(not opf:find(unwanted, 1, true), version .. ": content.opf has " .. unwanted .. "\n" .. opf)
  end

  -- The picture's page is in the book's language and its title is the picture's text; the page
  -- keeps its own language, and each access key and term is mended. The cover page shows the
  -- picture with the book's title as its text.
  local image = entry("Text/Part.xhtml")
  assert(image:find(expected.doctype, 1, true), image)
  assert(image:find('<html xmlns="http://www.w3.org/1999/xhtml" lang="en%-GB" xml:lang="en%-GB">'), image)
  assert(image:find('<img alt="Harbour" src="../Images/secimage.png"/>', 1, true), image)
  local cover = entry("Text/Cover.xhtml")
  assert(cover:find('<img alt="Keys" src="../Images/secimage.png"/>', 1, true), cover)
  local keys = entry("Text/Part00002.xhtml")
  assert(keys:find('lang="de" xml:lang="de"', 1, true), keys)
  local _, accessKeys = keys:gsub("accesskey=", "")
  assert(accessKeys == 1, keys)
  assert(keys:find("<dt id=\"b\">ohne</dt>%s*<dd/>%s*</dl>"), keys)
end

-- A cover that is gone by the time the book is closed fails the Close, and no book is written.
local gone = work .. "/gone.png"
writeFile(gone, readAll(source .. "/tests/fixtures/small.png"))
local target = work .. "/gone.epub"
local book = MakeEPub(target)
assert(book:SetMetadata("Cover", gone))
assert(book:InsertImage(page, ""))
os.remove(gone)
assert(book:Close() == false, "Close with the cover gone")
check("MakeEPub:OK,SetMetadata:OK,InsertImage:OK,Close:FAIL", "cover gone")
assert(not io.open(target, "rb"), "a book was written without its cover")

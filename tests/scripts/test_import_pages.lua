-- Image pages and HTML pages through InsertImage, checked in the exported book.
local source, work = arg[1], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, sh, output, readAll, writeFile = lib.quoted, lib.sh, lib.output, lib.readAll, lib.writeFile
local fixtures = source .. "/tests/fixtures/"

local expectCallbacks = lib.recordCallbacks()

-- The entries of a book under OEBPS/Images and OEBPS/Text, sorted and joined with ",".
local function files(book)
  local names = {}
  for name in output("unzip -Z1 " .. quoted(book)):gmatch("[^\n]+") do
    local file = name:match("^OEBPS/(Images/.+)$") or name:match("^OEBPS/(Text/.+)$")
    if file then names[#names + 1] = file end
  end
  table.sort(names)
  return table.concat(names, ",")
end

local function entry(book, name)
  return output("unzip -p " .. quoted(book) .. " " .. quoted("OEBPS/" .. name))
end

-- Title, and src and alt of each img in order ("src|alt;..."), of an exported page.
local function describe(book, name)
  local page = entry(book, name)
  local images = {}
  for tag in page:gmatch("<img[^>]*>") do
    images[#images + 1] = (tag:match(' src="([^"]*)"') or "-") .. "|" .. (tag:match(' alt="([^"]*)"') or "-")
  end
  return (page:match("<title>(.-)</title>") or "-"), table.concat(images, ";"), page
end

local function expectPage(book, name, title, images)
  local gotTitle, gotImages, page = describe(book, name)
  assert(gotTitle == title, name .. ": title " .. gotTitle .. ", expected " .. title .. "\n" .. page)
  assert(gotImages == images, name .. ": images " .. gotImages .. ", expected " .. images .. "\n" .. page)
  return page
end

local jpeg, otherJpeg, png = readAll(fixtures .. "small.jpg"), readAll(fixtures .. "tiny.jpg"), readAll(fixtures .. "small.png")

-- Two photos into a new book: "Photo 1", then "2" for the empty title.
local photos = work .. "/photos.epub"
local book = MakeEPub(photos)
assert(book:InsertImage(fixtures .. "small.jpg", "Photo") == true)
assert(book:InsertImage(fixtures .. "tiny.jpg", "") == true)
assert(book:Close() == true)
expectCallbacks("MakeEPub:OK,InsertImage:OK,InsertImage:OK,Close:OK", "photos")
assert(files(photos) == "Images/secimage.jpg,Images/secimage00002.jpg,Text/Part.xhtml,Text/Part00002.xhtml", files(photos))
expectPage(photos, "Text/Part.xhtml", "Photo 1", "../Images/secimage.jpg|Photo")
expectPage(photos, "Text/Part00002.xhtml", "2", "../Images/secimage00002.jpg|")
assert(entry(photos, "Images/secimage.jpg") == jpeg)
assert(entry(photos, "Images/secimage00002.jpg") == otherJpeg)

-- An HTML chapter with its images, then a photo numbered 2, then pages with pictures that cannot
-- be brought in (each gives true and is in the book without them), then imports that fail: each
-- gives false and adds nothing.
local chapter = work .. "/chapter"
sh("mkdir -p " .. quoted(chapter .. "/pics"))
writeFile(chapter .. "/pics/a b.jpg", jpeg)
writeFile(chapter .. "/b.png", png)
writeFile(chapter .. "/c.jpg", otherJpeg)
writeFile(chapter .. "/intro.html", [[
<html><head><title>Introduction</title></head><body>
<h1>Intro</h1>
<p><img src="b.png" alt="second"> <img src="pics/a%20b.jpg" alt="first"></p>
<p>caf&eacute; <img src="pics/a%20b.jpg" alt="again"></p>
</body></html>]])
writeFile(chapter .. "/missing.html", [[<html><head><title>M</title></head><body>
<p><img src="c.jpg" alt=""><img src="z.jpg" alt=""></p></body></html>]])
writeFile(chapter .. "/web.html", [[<html><head><title>W</title></head><body>
<p>[<img src="http://example.com/a.png" alt="web">]</p></body></html>]])
writeFile(chapter .. "/none.html", [[<html><head></head><body>
<p>[<img alt="nothing">]</p></body></html>]])
writeFile(chapter .. "/binary.html", "\137PNG\r\n\26\n\0\0\0\rIHDR")

local mixed = work .. "/mixed.epub"
book = MakeEPub(mixed)
expectCallbacks("MakeEPub:OK", "mixed")
local steps = {
  { chapter .. "/intro.html", "Not used", true },
  { fixtures .. "small.jpg", "Photo", true },
  { chapter .. "/missing.html", "x", true },  -- c.jpg copied, z.jpg left out
  { chapter .. "/web.html", "x", true },
  { chapter .. "/none.html", "Given", true },  -- no title of its own: takes the given one
  { chapter .. "/no such page.html", "x", false },
  { work .. "/no such photo.jpg", "Lost", false },
  { chapter .. "/binary.html", "x", false },
}
for i, step in ipairs(steps) do
  assert(book:InsertImage(step[1], step[2]) == step[3], "step " .. i .. ": " .. step[1])
  expectCallbacks(step[3] and "InsertImage:OK" or "InsertImage:FAIL", "step " .. i)
end
assert(book:Close() == true)
expectCallbacks("Close:OK", "mixed")

assert(files(mixed) == "Images/secimage.jpg,Images/secimage.png,Images/secimage00002.jpg,Images/secimage00003.jpg,"
  .. "Text/Part.xhtml,Text/Part00002.xhtml,Text/Part00003.xhtml,Text/Part00004.xhtml,Text/Part00005.xhtml", files(mixed))
local intro = expectPage(mixed, "Text/Part.xhtml", "Introduction",
  "../Images/secimage.png|second;../Images/secimage.jpg|first;../Images/secimage.jpg|again")
assert(not intro:find("Not used", 1, true))
assert(intro:find("<h1[^>]*>Intro</h1>"), intro)
assert(entry(mixed, "Images/secimage.jpg") == jpeg)
assert(entry(mixed, "Images/secimage.png") == png)
expectPage(mixed, "Text/Part00002.xhtml", "Photo 2", "../Images/secimage00002.jpg|Photo")
assert(entry(mixed, "Images/secimage00002.jpg") == jpeg)
expectPage(mixed, "Text/Part00003.xhtml", "M", "../Images/secimage00003.jpg|")
assert(entry(mixed, "Images/secimage00003.jpg") == otherJpeg)
local web = expectPage(mixed, "Text/Part00004.xhtml", "W", "")
assert(web:find("[web]", 1, true), web)
local none = expectPage(mixed, "Text/Part00005.xhtml", "Given", "")
assert(none:find("[nothing]", 1, true), none)
local opf = entry(mixed, "content.opf")
assert(not opf:find("Part00006", 1, true), opf)

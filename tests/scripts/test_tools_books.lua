-- FromEPub and CompareEPubs on books exported by the plug-in itself.
local source, work = arg[1], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local readAll = lib.readAll
local fixtures = source .. "/tests/fixtures/"

local received = {}
function CallBack(text) received[#received + 1] = text end

local function expectReports(expected, context)
  local got = table.concat(received, " | ")
  assert(got == table.concat(expected, " | "), context .. ": callbacks were " .. got)
  received = {}
end

local function export(target, images)
  local book = assert(MakeEPub(target), "MakeEPub " .. target)
  for _, image in ipairs(images) do assert(book:InsertImage(fixtures .. image, image), "InsertImage " .. image) end
  assert(book:Close() == true, "Close " .. target)
  received = {}
end

local one, again, other = work .. "/one.epub", work .. "/again.epub", work .. "/other.epub"
export(one, { "small.jpg", "tiny.jpg" })
export(again, { "small.jpg", "tiny.jpg" })
export(other, { "small.jpg" })

-- The two images come out with their bytes; the pages stay in the book.
local out = work .. "/out"
assert(os.execute("mkdir '" .. out .. "'") == 0)
local paths = FromEPub(one, out)
expectReports({ "FromEPub:OK" }, "FromEPub")
assert(type(paths) == "table" and #paths == 2, "two paths expected")
local contents = {}
for _, path in ipairs(paths) do
  assert(path:sub(1, #out + 1) == out .. "/", "path outside the output folder: " .. path)
  contents[readAll(path)] = true
end
assert(contents[readAll(fixtures .. "small.jpg")] and contents[readAll(fixtures .. "tiny.jpg")], "image bytes")
-- The same files in the same order as the image folder's entries in the archive.
local listing = io.popen("unzip -Z1 '" .. one .. "'")
local order = {}
for name in listing:lines() do
  local image = name:match("^OEBPS/Images/(.+)$")
  if image then order[#order + 1] = out .. "/" .. image end
end
listing:close()
assert(table.concat(order, " ") == table.concat(paths, " "), "order: " .. table.concat(paths, " "))

assert(select("#", FromEPub(one, out .. "/missing")) == 0)
assert(received[1]:find("FromEPub:FAIL - Can't extract entry from zip: OEBPS/Images/", 1, true) == 1 and
       received[1]:find(" in " .. one .. ": can't create a file in " .. out .. "/missing: ", 1, true),
       "missing output folder: " .. received[1])
received = {}
assert(select("#", FromEPub(one)) == 0)
expectReports({ "FromEPub:FAIL - Invalid arguments" }, "one argument")

-- Two exports of the same pages differ only in their generated identifiers.
assert(CompareEPubs(one, again) == true, "same content")
expectReports({ "CompareEPubs:OK" }, "same content")
assert(CompareEPubs(one, other) == false, "other content")
expectReports({ "CompareEPubs:OK" }, "other content")
assert(select("#", CompareEPubs(one, one)) == 0)
expectReports({ "CompareEPubs:FAIL - Comparing file with itself" }, "itself")
assert(select("#", CompareEPubs(one, work .. "/missing.epub")) == 0)
expectReports({ "CompareEPubs:FAIL - Can't read file " .. work .. "/missing.epub: No such file or directory" },
              "missing book")
assert(select("#", CompareEPubs(one, fixtures .. "small.jpg")) == 0)
expectReports({ "CompareEPubs:FAIL - Can't open zip file " .. fixtures .. "small.jpg" }, "not a book")

-- EPUB 3 books with a cover: two builds of one script a second apart, whose packages say when
-- each was made, compare equal; a third with another cover does not. FromEPub finds the cover
-- beside the pages' pictures.
local function export3(target, cover)
  local book = assert(MakeEPub(target), "MakeEPub " .. target)
  assert(book:SetMetadata("EPUBVersion", "3"), "EPUBVersion")
  assert(book:SetMetadata("Cover", fixtures .. cover), "Cover")
  for _, image in ipairs({ "small.jpg", "tiny.jpg" }) do assert(book:InsertImage(fixtures .. image, image)) end
  assert(book:Close() == true, "Close " .. target)
  received = {}
end
local three, threeAgain, threeOther = work .. "/three.epub", work .. "/three-again.epub", work .. "/three-other.epub"
export3(three, "small.png")
assert(os.execute("sleep 1") == 0)
export3(threeAgain, "small.png")
export3(threeOther, "small.jpg")
local function modified(book)
  local pipe = assert(io.popen("unzip -p '" .. book .. "' OEBPS/content.opf"))
  local opf = pipe:read("*a")
  pipe:close()
  return opf:match('<meta property="dcterms:modified">([^<]*)</meta>')
end
assert(modified(three) and modified(three) ~= modified(threeAgain), "the two builds should differ in time")
assert(CompareEPubs(three, threeAgain) == true, "two builds of one EPUB 3 script")
expectReports({ "CompareEPubs:OK" }, "two builds")
assert(CompareEPubs(three, threeOther) == false, "another cover")
expectReports({ "CompareEPubs:OK" }, "another cover")
local out3 = work .. "/out3"
assert(os.execute("mkdir '" .. out3 .. "'") == 0)
local images = FromEPub(three, out3)
expectReports({ "FromEPub:OK" }, "FromEPub of an EPUB 3 book")
local found = {}
for _, path in ipairs(images) do found[readAll(path)] = true end
assert(#images == 3, "three images expected, got " .. #images)
for _, image in ipairs({ "small.png", "small.jpg", "tiny.jpg" }) do
  assert(found[readAll(fixtures .. image)], "FromEPub lacks " .. image)
end

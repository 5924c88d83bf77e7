-- Builds one book from every page of an HTML book, in its reading order (test_handbook_book.lua
-- runs it, once per export):
--   epubhost handbook_export.lua SOURCE_DIR HTML_DIR TARGET [CUSTOM_ID [EPUB_VERSION [COVER]]]
-- Prints "page=<file name>" for each page as it is imported; fails by raising an error.
-- An empty CUSTOM_ID sets none.
local source, html, target, customId, version, cover = arg[1], arg[2], arg[3], arg[4], arg[5], arg[6]
if customId == "" then customId = nil end
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local check = lib.recordCallbacks()

-- The value of attribute `name` in the text of one tag, or nil.
local function attribute(tag, name)
  return tag:match("%s" .. name .. '="([^"]*)"') or tag:match("%s" .. name .. "='([^']*)'")
end

-- The page the "next" link of a page's head leads to, or nil on the last page.
local function nextPage(text)
  for tag in text:gmatch("<link%s[^>]*>") do
    if attribute(tag, "rel") == "next" then return attribute(tag, "href") end
  end
end

-- The reading order: from the title page along each page's "next" link.
local pages, seen = {}, {}
local page = "index.html"
while page do
  assert(not seen[page], "the next links lead back to " .. page)
  seen[page] = true
  pages[#pages + 1] = { name = page, text = lib.readAll(html .. "/" .. page) }
  page = nextPage(pages[#pages].text)
end

local book = MakeEPub(target)
check("MakeEPub:OK", "MakeEPub")
assert(book, "no book")
if version then
  assert(book:SetMetadata("EPUBVersion", version) == true, "SetMetadata EPUBVersion")
  check("SetMetadata:OK", "EPUBVersion")
end
if cover then
  assert(book:SetMetadata("Cover", cover) == true, "SetMetadata Cover")
  check("SetMetadata:OK", "Cover")
end
for _, page in ipairs(pages) do
  local title = page.text:match("<title[^>]*>([^<]*)</title>") or ""
  assert(book:InsertImage(html .. "/" .. page.name, title) == true, "InsertImage " .. page.name)
  check("InsertImage:OK", page.name)
  print("page=" .. page.name)
end

local metadata = {
  { "Title", "The Administrator's Handbook" },
  { "Author", "First Author" },
  { "Author", "Second Author" },
  { "Publisher", "Test Press" },
  { "Language", "en" },
  { "Date of publication", "2022-09-22" },
  { "Subject", "System administration" },
  { "Description", "Every page of an HTML book, with its images" },
}
if customId then metadata[#metadata + 1] = { "CustomID", customId } end
for _, pair in ipairs(metadata) do
  assert(book:SetMetadata(pair[1], pair[2]) == true, "SetMetadata " .. pair[1])
  check("SetMetadata:OK", pair[1])
end
assert(book:Close() == true, "Close")
check("Close:OK", "Close")

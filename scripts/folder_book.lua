-- Builds one book of every HTML page of a folder, its index page first, then the others by name;
-- the measurement of real document sets runs it (scripts/docset_books.sh):
--   epubhost scripts/folder_book.lua HTML_DIR TARGET TITLE [EPUB_VERSION]
local html, target, title, version = arg[1], arg[2], arg[3], arg[4]
function CallBack() end
local list = assert(io.popen("cd '" .. html:gsub("'", "'\\''") .. "' && ls -1 | LC_ALL=C sort"))
local names = {}
for name in list:lines() do
  if name:match("%.html?$") then names[#names + 1] = name end
end
list:close()
for i, name in ipairs(names) do
  if name:match("^index%.") then table.insert(names, 1, table.remove(names, i)) break end
end
local book = assert(MakeEPub(target), "MakeEPub " .. target)
if version then assert(book:SetMetadata("EPUBVersion", version), "EPUBVersion " .. version) end
local failed = 0
for _, name in ipairs(names) do
  if not book:InsertImage(html .. "/" .. name, "") then failed = failed + 1 end
end
assert(book:SetMetadata("Title", title))
assert(book:Close(), "Close " .. target)
print(string.format("%s: %d pages, %d refused", target, #names, failed))

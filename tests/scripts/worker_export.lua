-- Builds one of the books test_worker_count.lua exports with different numbers of workers:
--   epubhost worker_export.lua SOURCE_DIR BOOK TARGET [FOLDER]
-- BOOK is "example" (the example book: its pages and photos), "linked" (pages that link to each
-- other and share style sheets, a font and pictures) or "made" (every page of FOLDER in name
-- order, their pictures beside them). Every book has a CustomID; fails by raising an error.
local source, which, target, folder = arg[1], arg[2], arg[3], arg[4]
function CallBack() end

local pages = {}
if which == "example" then
  for _, name in ipairs({ "chapter1.html", "photo-harbour.jpg", "chapter2.html", "photo-lighthouse.jpg", "chapter3.html" }) do
    pages[#pages + 1] = source .. "/examples/" .. name
  end
elseif which == "linked" then
  local linked = source .. "/tests/fixtures/linked/book/"
  pages = { linked .. "one.html", linked .. "two.html", linked .. "three page.html" }
elseif which == "made" then
  local list = assert(io.popen("ls -1 '" .. folder:gsub("'", "'\\''") .. "' | LC_ALL=C sort"))
  for name in list:lines() do
    if name:match("%.html$") then pages[#pages + 1] = folder .. "/" .. name end
  end
  list:close()
else
  error("no such book: " .. tostring(which))
end

local book = assert(MakeEPub(target), "MakeEPub " .. target)
assert(book:SetMetadata("Title", "Workers: " .. which))
assert(book:SetMetadata("CustomID", "workers-" .. which))
if which == "linked" then assert(book:SetMetadata("ResourceRoot", source .. "/tests/fixtures/linked")) end
for _, page in ipairs(pages) do assert(book:InsertImage(page, "Page"), "InsertImage " .. page) end
assert(book:Close(), "Close " .. target)

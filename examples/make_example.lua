-- Builds an example book from the sample content in examples/ and prints where it is.
--   build/epubhost examples/make_example.lua [TARGET]
-- TARGET defaults to build/example.epub in the repository.
local examples = (arg[0]:match("^(.*)/[^/]*$") or ".")
local target = arg[1] or (examples .. "/../build/example.epub")

local results = {}
function CallBack(text) results[#results + 1] = text end

local function exists(path)
  local file = io.open(path, "rb")
  if file then file:close() end
  return file ~= nil
end

-- Pages in reading order: the content file and its title.
local pages = {
  { examples .. "/photo-harbour.jpg", "The harbour" },
  { examples .. "/photo-lighthouse.jpg", "The lighthouse" },
}
local available = {}
for _, page in ipairs(pages) do
  if exists(page[1]) then available[#available + 1] = page end
end
if #available == 0 then
  available = { { examples .. "/../tests/fixtures/small.jpg", "A small picture" } }
end

local book = MakeEPub(target)
if not book then error("could not start a book for " .. target) end
book:SetMetadata("Title", "Example book")
book:SetMetadata("Author", "epubhost")
book:SetMetadata("Date", os.date("%Y-%m-%d"))
for _, page in ipairs(available) do
  if not book:InsertImage(page[1], page[2]) then error("could not add " .. page[1]) end
end
if not book:Close() then error("the book was not written: " .. table.concat(results, ", ")) end
print("Book written to " .. target)

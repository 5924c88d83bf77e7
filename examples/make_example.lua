-- Builds the example book from the sample content in examples/, prints where it is and, when
-- epubcheck is installed, validates it.
--   build/epubhost examples/make_example.lua [TARGET [EPUB_VERSION]]
-- TARGET defaults to build/example.epub in the repository, EPUB_VERSION to 2 (the version every
-- reading system reads); 3 makes an EPUB 3 book.
-- The path with its "." steps and "folder/.." pairs taken out, as one would type it.
local function normalised(path)
  local absolute = path:sub(1, 1) == "/"
  local steps = {}
  for step in path:gmatch("[^/]+") do
    if step == ".." and #steps > 0 and steps[#steps] ~= ".." then
      steps[#steps] = nil
    elseif step ~= "." and not (step == ".." and absolute) then
      steps[#steps + 1] = step
    end
  end
  local text = table.concat(steps, "/")
  if absolute then return "/" .. text end
  return text == "" and "." or text
end

local examples = (arg[0]:match("^(.*)/[^/]*$") or ".")
local target = arg[1] or normalised(examples .. "/../build/example.epub")
local version = arg[2] or "2"
local epubcheck = "/usr/share/java/epubcheck.jar"

local results = {}
function CallBack(text) results[#results + 1] = text end

local function exists(path)
  local file = io.open(path, "rb")
  if file then file:close() end
  return file ~= nil
end

local function quoted(text)
  return "'" .. text:gsub("'", "'\\''") .. "'"
end

-- Pages in reading order: the content file and its title. HTML chapters keep the title of
-- their own document; a photo's page is titled with the title given here and its page number.
local pages = {
  { examples .. "/chapter1.html", "Arrival" },
  { examples .. "/photo-harbour.jpg", "The harbour" },
  { examples .. "/chapter2.html", "The Coast Path" },
  { examples .. "/photo-lighthouse.jpg", "The lighthouse" },
  { examples .. "/chapter3.html", "Departure" },
}

local book = MakeEPub(target)
if not book then error("could not start a book for " .. target) end
-- The version comes first: it decides what the pages may bring in.
if not book:SetMetadata("EPUBVersion", version) then error("no EPUB version " .. version) end
book:SetMetadata("Title", "A Week on the Coast")
-- The harbour photo is the cover too; the book holds it once.
book:SetMetadata("Cover", examples .. "/photo-harbour.jpg")
book:SetMetadata("Author", "Ellen Marsh")
book:SetMetadata("Subject", "Travel")
book:SetMetadata("Description", "Three short chapters and two photographs: an example book.")
book:SetMetadata("Date", os.date("%Y-%m-%d"))
for _, page in ipairs(pages) do
  if not book:InsertImage(page[1], page[2]) then
    book:Close()
    error("could not add " .. page[1] .. ": " .. table.concat(results, ", "))
  end
end
if not book:Close() then error("the book was not written: " .. table.concat(results, ", ")) end
print("Book written to " .. target)
io.stdout:flush()

if exists(epubcheck) and os.execute("command -v java >/dev/null 2>&1") == 0 then
  local status = os.execute("java -jar " .. epubcheck .. " " .. quoted(target))
  if status ~= 0 then error("epubcheck found problems in " .. target) end
else
  print("epubcheck is not installed; the book was not validated")
end

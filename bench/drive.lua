-- Drives the plug-in for the benchmark runner, one operation per run:
--   export PAGES_DIR COUNT OUT.epub   pages page00001.html ... page<COUNT>.html, in order, with the
--                                     pictures of the folder beside PAGES_DIR
--   photos IMAGES_DIR COUNT OUT.epub  pictures img00001.jpg ... img<COUNT>.jpg, one page each
--   list LIST OUT.epub [ROOT]         the pages or pictures of the file LIST, one path a line;
--                                     ROOT: a folder their pictures may come from
--   compare A.epub B.epub             the books must be equal
--   extract BOOK.epub OUT_DIR         the images of the book into OUT_DIR
-- Any failure raises an error, so epubhost exits with status 1. With BENCH_PHASES set, the
-- seconds of the InsertImage calls and of Close are written to the file it names.
local mode = arg[1]

-- Lua's own clock counts processor time only; the phases are wall time.
local function now()
  local date = io.popen("date +%s.%N")
  local seconds = tonumber(date:read("*l"))
  date:close()
  return seconds
end
local phases = os.getenv("BENCH_PHASES")
local started, closing
local function starting() if phases then started = now() end end
local function closed()
  if not phases then return end
  local ended = now()
  local out = assert(io.open(phases, "w"))
  out:write(string.format("insert %.3f close %.3f\n", closing - started, ended - closing))
  out:close()
end
local function close(book)
  if phases then closing = now() end
  assert(book:Close(), "Close failed")
  closed()
end

if mode == "export" then
  local pages, count, out = arg[2], tonumber(arg[3]), arg[4]
  local book = assert(MakeEPub(out), "MakeEPub failed")
  assert(book:SetMetadata("Title", "Benchmark book"))
  assert(book:SetMetadata("Author", "Benchmark runner"))
  -- The pages show the pictures of the corpus's images folder, beside theirs.
  assert(book:SetMetadata("ResourceRoot", pages .. "/.."))
  starting()
  for i = 1, count do
    local page = string.format("%s/page%05d.html", pages, i)
    assert(book:InsertImage(page, "Page " .. i), "InsertImage failed: " .. page)
  end
  close(book)
elseif mode == "photos" then
  local images, count, out = arg[2], tonumber(arg[3]), arg[4]
  local book = assert(MakeEPub(out), "MakeEPub failed")
  assert(book:SetMetadata("Title", "Benchmark photos"))
  starting()
  for i = 1, count do
    local photo = string.format("%s/img%05d.jpg", images, i)
    assert(book:InsertImage(photo, "Photo"), "InsertImage failed: " .. photo)
  end
  close(book)
elseif mode == "list" then
  local list, out, root = arg[2], arg[3], arg[4]
  local book = assert(MakeEPub(out), "MakeEPub failed")
  assert(book:SetMetadata("Title", "Benchmark book"))
  if root then assert(book:SetMetadata("ResourceRoot", root)) end
  starting()
  for path in io.lines(list) do
    assert(book:InsertImage(path, "Page"), "InsertImage failed: " .. path)
  end
  close(book)
elseif mode == "compare" then
  assert(CompareEPubs(arg[2], arg[3]) == true, "the books differ")
elseif mode == "extract" then
  local written = assert(FromEPub(arg[2], arg[3]), "FromEPub wrote nothing")
  assert(#written > 0, "no images")
else
  error("usage: drive.lua export|photos|list|compare|extract ...")
end

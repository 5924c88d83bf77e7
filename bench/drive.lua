-- Drives the plug-in for the benchmark runner, one operation per run:
--   export PAGES_DIR COUNT OUT.epub   pages page00001.html ... page<COUNT>.html, in order, with the
--                                     pictures of the folder beside PAGES_DIR
--   photos IMAGES_DIR COUNT OUT.epub  pictures img00001.jpg ... img<COUNT>.jpg, one page each
--   compare A.epub B.epub             the books must be equal
--   extract BOOK.epub OUT_DIR         the images of the book into OUT_DIR
-- Any failure raises an error, so epubhost exits with status 1.
local mode = arg[1]

if mode == "export" then
  local pages, count, out = arg[2], tonumber(arg[3]), arg[4]
  local book = assert(MakeEPub(out), "MakeEPub failed")
  assert(book:SetMetadata("Title", "Benchmark book"))
  assert(book:SetMetadata("Author", "Benchmark runner"))
  -- The pages show the pictures of the corpus's images folder, beside theirs.
  assert(book:SetMetadata("ResourceRoot", pages .. "/.."))
  for i = 1, count do
    local page = string.format("%s/page%05d.html", pages, i)
    assert(book:InsertImage(page, "Page " .. i), "InsertImage failed: " .. page)
  end
  assert(book:Close(), "Close failed")
elseif mode == "photos" then
  local images, count, out = arg[2], tonumber(arg[3]), arg[4]
  local book = assert(MakeEPub(out), "MakeEPub failed")
  assert(book:SetMetadata("Title", "Benchmark photos"))
  for i = 1, count do
    local photo = string.format("%s/img%05d.jpg", images, i)
    assert(book:InsertImage(photo, "Photo"), "InsertImage failed: " .. photo)
  end
  assert(book:Close(), "Close failed")
elseif mode == "compare" then
  assert(CompareEPubs(arg[2], arg[3]) == true, "the books differ")
elseif mode == "extract" then
  local written = assert(FromEPub(arg[2], arg[3]), "FromEPub wrote nothing")
  assert(#written > 0, "no images")
else
  error("usage: drive.lua export|photos|compare|extract ...")
end

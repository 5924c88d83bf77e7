-- EPUB 3 books of what an EPUB 2 book flattens: a page of HTML5 with MathML, inline SVG,
-- sections and a footnote; a real document set of HTML5 pages (Sphinx's, python-jinja2-doc);
-- a fixed-layout photo book, and a book of text and fixed picture pages. epubcheck reports
-- nothing on each, pandoc and ebooklib read them, Ace finds nothing critical or serious in the
-- books of pages written here (the Sphinx set's own colours fail its contrast check); the package
-- and the pages say what each page is; and headless Chromium, at the viewport a fixed page
-- names, shows the page's picture edge to edge. Without the Sphinx set its book is left out.
local source, build, work = arg[1], arg[2], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, readAll, writeFile = lib.quoted, lib.readAll, lib.writeFile
local python = "/usr/bin/python3"
local ace = source .. "/scripts/ace.sh"
local sphinx = "/usr/share/doc/python-jinja2-doc/html"
function CallBack() end

assert(os.execute(quoted(ace) .. " installed") == 0, "Ace is not installed: run scripts/setup.sh")
assert(os.execute(python .. " -c 'import PIL, ebooklib' 2>/dev/null") == 0,
  "python3-pil or python3-ebooklib is not installed: run scripts/setup.sh")

local run = lib.run

local function contains(text, part, context)
  assert(text:find(part, 1, true), context .. ": no " .. part .. " in\n" .. text)
end

-- Pictures of known sizes: a frame whose edges and corners show where it ends (a red border,
-- a blue corner), and a drawing sized by its viewBox and width.
local frame, drawing = work .. "/frame.png", work .. "/drawing.svg"
writeFile(work .. "/frame.py", [[
import sys
from PIL import Image, ImageDraw
picture = Image.new("RGB", (300, 200), (0, 160, 0))
draw = ImageDraw.Draw(picture)
draw.rectangle([0, 0, 299, 199], outline=(220, 0, 0), width=4)
draw.rectangle([0, 0, 19, 19], fill=(0, 0, 220))
picture.save(sys.argv[1])
]])
local status, log = run(python .. " " .. quoted(work .. "/frame.py") .. " " .. quoted(frame))
assert(status == 0, log)
writeFile(drawing, '<svg xmlns="http://www.w3.org/2000/svg" width="150" viewBox="0 0 300 200">' ..
  '<title>A circle</title><circle cx="150" cy="100" r="80" fill="teal"/></svg>')

local page = source .. "/tests/fixtures/pages/html5.html"
local harbour, lighthouse = source .. "/examples/photo-harbour.jpg", source .. "/examples/photo-lighthouse.jpg"

local function makeBook(name, steps)
  local path = work .. "/" .. name .. ".epub"
  local book = assert(MakeEPub(path))
  assert(book:SetMetadata("EPUBVersion", "3"))
  for _, step in ipairs(steps) do
    if step[1] == "page" then
      assert(book:InsertImage(step[2], step[3] or ""), "InsertImage " .. step[2])
    else
      assert(book:SetMetadata(step[1], step[2]), step[1] .. " " .. step[2])
    end
  end
  assert(book:Close(), "Close " .. path)
  return { name = name, path = path }
end

local books = {
  makeBook("html5", { { "Title", "Orbits" }, { "page", page } }),
  makeBook("photos", { { "Title", "Photos" }, { "Layout", "fixed" }, { "Cover", harbour }, { "page", harbour, "Harbour" },
    { "page", lighthouse, "Lighthouse" }, { "page", frame, "Frame" }, { "page", drawing, "Circle" } }),
  -- The layout may come after the pages it lays out.
  makeBook("mixed", { { "Title", "Text and pictures" }, { "page", page }, { "page", frame, "Frame" }, { "Layout", "fixed" } }),
}
local probe = io.open(sphinx .. "/index.html", "rb")
if probe then
  probe:close()
  local path = work .. "/sphinx.epub"
  status, log = run(quoted(build .. "/epubhost") .. " --log-level OFF " .. quoted(source .. "/scripts/folder_book.lua") ..
    " " .. quoted(sphinx) .. " " .. quoted(path) .. " Jinja 3")
  assert(status == 0, "folder_book.lua failed:\n" .. log)
  books[#books + 1] = { name = "sphinx", path = path, ownColours = true }
else
  print("NOTE: " .. sphinx .. " is not there (python-jinja2-doc package): the Sphinx book is left out")
end

-- Unpacks a book; the text of one of its files.
local function unpack(book)
  book.dir = work .. "/" .. book.name
  lib.sh("mkdir -p " .. quoted(book.dir) .. " && cd " .. quoted(book.dir) .. " && unzip -q " .. quoted(book.path))
  return function(file) return readAll(book.dir .. "/OEBPS/" .. file) end
end

-- What each book says of its pages.
local html5File = unpack(books[1])
local html5Page = html5File("Text/Part.xhtml")
for _, part in ipairs({ "<!DOCTYPE html>", "<article epub:type=\"chapter\" id=\"orbits\">", "<section id=\"kepler\">",
  "<aside epub:type=\"footnote\" id=\"fn1\" role=\"doc-footnote\">", "epub:type=\"noteref\"", "<figure id=\"ellipse\">",
  "<figcaption>", "<details>", "<time datetime=\"1619-01-01\">", "<mark>", "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"",
  "<svg xmlns=\"http://www.w3.org/2000/svg\"", "<nav aria-label=\"Sections\">", "lang=\"en\" xml:lang=\"en\"" }) do
  contains(html5Page, part, "the HTML5 page")
end
assert(not html5Page:find("ops:switch", 1, true), "an EPUB 3 page holds its MathML as it is")
contains(html5File("content.opf"), 'href="Text/Part.xhtml" media-type="application/xhtml+xml" properties="mathml svg"',
  "the HTML5 book")

local photoFile = unpack(books[2])
local photoPackage = photoFile("content.opf")
contains(photoPackage, '<meta property="rendition:layout">pre-paginated</meta>', "the photo book")
contains(photoPackage, '<meta property="rendition:spread">none</meta>', "the photo book")
contains(photoPackage, '<itemref idref="nav" linear="no" properties="rendition:layout-reflowable"/>', "the photo book")
assert(not photoPackage:find("rendition:layout-pre-paginated", 1, true), "the photo book lays out all its pages at once")
-- Each picture page at its picture's size: the cover and the harbour share theirs.
local framePage
local pages = lib.output("cd " .. quoted(books[2].dir .. "/OEBPS/Text") .. " && ls")
for _, size in ipairs({ "width=640, height=427", "width=480, height=680", "width=300, height=200", "width=150, height=100" }) do
  local found
  for name in pages:gmatch("[^\n]+") do
    if photoFile("Text/" .. name):find('<meta content="' .. size .. '" name="viewport"/>', 1, true) then found = name end
  end
  assert(found, "no picture page has the viewport " .. size)
  if size == "width=300, height=200" then framePage = found end
end

-- A picture that says no size cannot be a fixed page: the Close fails naming it, and no book is
-- written.
local sizeless, refusedPath = work .. "/sizeless.svg", work .. "/refused.epub"
writeFile(sizeless, '<svg xmlns="http://www.w3.org/2000/svg"><circle cx="5" cy="5" r="4"/></svg>')
writeFile(work .. "/sizeless.lua", [[
function CallBack(text) print(text) end
local book = assert(MakeEPub(arg[1]))
assert(book:SetMetadata("EPUBVersion", "3") and book:SetMetadata("Layout", "fixed") and book:InsertImage(arg[2], "S"))
book:Close()
]])
status, log = run(quoted(build .. "/epubhost") .. " " .. quoted(work .. "/sizeless.lua") .. " " .. quoted(refusedPath) ..
  " " .. quoted(sizeless))
contains(log, "Error:" .. sizeless .. ": the picture says no size, which its page of a fixed layout needs", "the refusal")
contains(log, "Close:FAIL", "the refusal")
assert(not io.open(refusedPath, "rb"), "a book was written of a picture that says no size")

local mixedPackage = unpack(books[3])("content.opf")
assert(not mixedPackage:find('property="rendition:layout"', 1, true), "text and pictures: each page has its own layout")
contains(mixedPackage, '<itemref idref="Part.xhtml"/>', "the text page reflows")
contains(mixedPackage, '<itemref idref="Part00002.xhtml" properties="rendition:layout-pre-paginated rendition:spread-none"/>',
  "the picture page is fixed")

-- epubcheck, pandoc and ebooklib on each book; Ace on all of them at once.
writeFile(work .. "/read.py", [[
import sys, ebooklib
from ebooklib import epub
book = epub.read_epub(sys.argv[1])
print("title=" + book.get_metadata("DC", "title")[0][0])
print("pages=%d" % len(list(book.get_items_of_type(ebooklib.ITEM_DOCUMENT))))
]])
local commands = {}
for _, book in ipairs(books) do
  status, log = run("java -jar /usr/share/java/epubcheck.jar " .. quoted(book.path))
  contains(log, "Messages: 0 fatals / 0 errors / 0 warnings / 0 infos", "epubcheck on " .. book.name)
  status, log = run("pandoc -f epub -t plain " .. quoted(book.path))
  assert(status == 0, "pandoc cannot read " .. book.name .. ":\n" .. log)
  status, log = run(python .. " " .. quoted(work .. "/read.py") .. " " .. quoted(book.path))
  assert(status == 0 and log:find("pages=[1-9]"), "ebooklib cannot read " .. book.name .. ":\n" .. log)
  if not book.ownColours then
    book.report = work .. "/ace-" .. book.name
    commands[#commands + 1] = "(" .. quoted(ace) .. " check " .. quoted(book.report) .. " " .. quoted(book.path) ..
      " >" .. quoted(book.report .. ".log") .. " 2>&1; echo $? >" .. quoted(book.report .. ".status") .. ")&"
  end
end
status, log = run("pandoc -f epub -t plain " .. quoted(books[1].path))
contains(log, "Kepler", "pandoc on the HTML5 book")
assert(os.execute(table.concat(commands, " ") .. " wait") == 0, "could not start Ace")
writeFile(work .. "/grave.py", [[
import json, sys
report = json.load(open(sys.argv[1] + "/report.json"))
for page in report["assertions"]:
    for assertion in page["assertions"]:
        test = assertion["earl:test"]
        if test["earl:impact"] in ("critical", "serious"):
            print(test["earl:impact"], test["dct:title"], page["earl:testSubject"]["url"])
]])
for _, book in ipairs(books) do
  if book.report then
    local exit = readAll(book.report .. ".status")
    assert(exit == "0\n", "Ace failed on " .. book.name .. " (" .. exit .. "):\n" .. readAll(book.report .. ".log"))
    status, log = run(python .. " " .. quoted(work .. "/grave.py") .. " " .. quoted(book.report))
    assert(status == 0 and log == "", book.name .. ": Ace finds\n" .. log)
  end
end

-- Chromium shows the frame's page at its viewport: the screenshot is the picture, pixel for
-- pixel, from edge to edge.
local shot = work .. "/shot.png"
local sandbox = lib.output("id -u") == "0\n" and " --no-sandbox" or ""
status, log = run("HOME=" .. quoted(work .. "/.home") .. " chromium --headless --disable-gpu" .. sandbox ..
  " --user-data-dir=" .. quoted(work .. "/.chromium") .. " --hide-scrollbars --window-size=300,200 --screenshot=" ..
  quoted(shot) .. " " .. quoted("file://" .. books[2].dir .. "/OEBPS/Text/" .. framePage))
assert(status == 0, "chromium failed:\n" .. log)
writeFile(work .. "/compare.py", [[
import sys
from PIL import Image, ImageChops
shot, picture = Image.open(sys.argv[1]).convert("RGB"), Image.open(sys.argv[2]).convert("RGB")
assert shot.size == picture.size, "the screenshot is %s, the picture %s" % (shot.size, picture.size)
worst = max(high for _, high in ImageChops.difference(shot, picture).getextrema())
assert worst <= 8, "the screenshot differs from the picture by up to %d" % worst
print("edge to edge")
]])
status, log = run(python .. " " .. quoted(work .. "/compare.py") .. " " .. quoted(shot) .. " " .. quoted(frame))
assert(status == 0, "the fixed page does not show its picture edge to edge:\n" .. log)
for _, book in ipairs(books) do
  print(book.name .. ": epubcheck, " .. (book.report and "Ace, " or "") .. "pandoc and ebooklib find nothing to report")
end

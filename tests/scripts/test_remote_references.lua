-- A page saved from the web whose style sheet names fonts, another sheet and a picture by their
-- host without a scheme ("//host/path"), as the page does a link and a picture. The book reads
-- them as the web page did, over https:. An EPUB 3 book loads the fonts from there, and its
-- package lists them so; an EPUB 2 book, which loads nothing from the net, leaves them out; the
-- link leads to the web page in both, and epubcheck reports nothing on either book.
local source, work = arg[1], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, sh, readAll = lib.quoted, lib.sh, lib.readAll
local page = source .. "/tests/fixtures/remote/page.html"
function CallBack() end

local function contains(text, part, context)
  assert(text:find(part, 1, true), context .. ": no " .. part .. " in\n" .. text)
end
local function lacks(text, part, context)
  assert(not text:find(part, 1, true), context .. ": " .. part .. " in\n" .. text)
end

-- The book of the page for `version`; a reader of its files.
local function build(version)
  local path, tree = work .. "/epub" .. version .. ".epub", work .. "/epub" .. version
  local book = assert(MakeEPub(path))
  assert(book:SetMetadata("EPUBVersion", version))
  assert(book:SetMetadata("Title", "Remote references"))
  assert(book:InsertImage(page, "Remote references"), "InsertImage")
  assert(book:Close(), "Close")
  local _, report = lib.run("java -jar /usr/share/java/epubcheck.jar " .. quoted(path))
  contains(report, "Messages: 0 fatals / 0 errors / 0 warnings / 0 infos", "epubcheck on the EPUB " .. version .. " book")
  sh("mkdir " .. quoted(tree) .. " && cd " .. quoted(tree) .. " && unzip -q " .. quoted(path))
  return function(file) return readAll(tree .. "/OEBPS/" .. file) end
end

for _, version in ipairs({ "2", "3" }) do
  local file = build(version)
  local context = "EPUB " .. version
  local text, sheet, package = file("Text/Part.xhtml"), file("Styles/style.css"), file("content.opf")
  contains(text, '<a href="https://www.example.org/guide.html#parking">the guide</a>', context)
  contains(text, '<a href="https://www.example.org/about.html">the makers</a>', context)
  contains(text, "A map of the town", context .. ": the picture left out keeps its text")
  for _, gone in ipairs({ "img.example.org", "cdn.example.org" }) do
    lacks(text, gone, context)
    lacks(sheet, gone, context)
  end
  contains(sheet, "background: none", context)
  lacks(sheet, "@import", context)
  for _, where in ipairs({ { text, "the page" }, { sheet, "the style sheet" }, { package, "the package" } }) do
    for _, opening in ipairs({ '"//', "'//", "(//" }) do lacks(where[1], opening, context .. ", " .. where[2]) end
  end
  if version == "3" then
    contains(sheet, 'src: url("https://fonts.example.org/body.woff") format("woff"), ' ..
      'url("https://fonts.example.org/body.otf?v=2") format("opentype");', context)
    contains(sheet, 'src: url(https://fonts.example.org/body.woff) format("woff");', context)
    contains(package, '<item id="style.css" href="Styles/style.css" media-type="text/css" properties="remote-resources"/>', context)
    contains(package, 'href="https://fonts.example.org/body.woff" media-type="application/font-woff"/>', context)
    contains(package, 'href="https://fonts.example.org/body.otf?v=2" media-type="application/vnd.ms-opentype"/>', context)
    local _, listed = package:gsub('href="https://fonts.example.org/body.woff"', "")
    assert(listed == 1, context .. ": the font the sheet names twice is listed " .. listed .. " times")
  else
    contains(sheet, 'src: none format("woff"), none format("opentype");', context)
    lacks(package, "example.org", context)
  end
end

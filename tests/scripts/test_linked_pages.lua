-- A set of three pages that link to each other and share a style sheet (which imports another
-- and loads a font and a background picture) and a picture: in the book every link between the
-- pages leads to a page and an id it has, each source file is there once, epubcheck finds
-- nothing, and the book built twice from the same calls compares equal.
local source, work = arg[1], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, sh, output, readAll = lib.quoted, lib.sh, lib.output, lib.readAll
local fixtures = source .. "/tests/fixtures/linked"
local check = lib.recordCallbacks()

-- The second page through a folder link of its own: another spelling of the same file.
sh("ln -s " .. quoted(fixtures .. "/book") .. " " .. quoted(work .. "/alias"))
local pages = { fixtures .. "/book/one.html", work .. "/alias/two.html", fixtures .. "/style/../book/three page.html" }

local function build(target)
  local book = assert(MakeEPub(target))
  check("MakeEPub:OK", "MakeEPub")
  -- The pages use the style sheets and pictures of the folders beside theirs.
  assert(book:SetMetadata("ResourceRoot", fixtures) == true, "ResourceRoot")
  check("SetMetadata:OK", "ResourceRoot")
  for _, page in ipairs(pages) do
    assert(book:InsertImage(page, "") == true, "InsertImage " .. page)
    check("InsertImage:OK", page)
  end
  assert(book:SetMetadata("Title", "Linked pages") == true)
  check("SetMetadata:OK", "SetMetadata")
  assert(book:Close() == true, "Close")
  check("Close:OK", "Close")
end

local book, again = work .. "/linked.epub", work .. "/linked again.epub"
build(book)
build(again)
assert(CompareEPubs(book, again) == true, "the two builds differ")
check("CompareEPubs:OK", "CompareEPubs")

local tree = work .. "/tree"
sh("mkdir " .. quoted(tree) .. " && cd " .. quoted(tree) .. " && unzip -q " .. quoted(book))
local function entries(folder)
  local names = {}
  for name in output("ls " .. quoted(tree .. "/OEBPS/" .. folder)):gmatch("[^\n]+") do names[#names + 1] = name end
  return table.concat(names, ",")
end
-- One picture shared by every page (and by a style element), a background picture, and another
-- file of the same name; two style sheets, one font.
assert(entries("Images") == "secimage.png,secimage00002.png,secimage00003.png", entries("Images"))
assert(entries("Styles") == "base.css,main.css", entries("Styles"))
assert(entries("Fonts") == "Test.ttf", entries("Fonts"))
assert(entries("Text") == "Part.xhtml,Part00002.xhtml,Part00003.xhtml", entries("Text"))

local opf = readAll(tree .. "/OEBPS/content.opf")
for _, item in ipairs({ 'href="Styles/main.css" media-type="text/css"', 'href="Fonts/Test.ttf" media-type="application/x-font-ttf"' }) do
  assert(opf:find(item, 1, true), "manifest lacks " .. item .. "\n" .. opf)
end

local main = readAll(tree .. "/OEBPS/Styles/main.css")
for _, text in ipairs({ '@import url("../Styles/base.css");', 'url("../Fonts/Test.ttf")', 'url("../Images/secimage00002.png")',
  "url(not-a-reference.png) inside a comment" }) do
  assert(main:find(text, 1, true), "main.css lacks " .. text .. "\n" .. main)
end
local base = readAll(tree .. "/OEBPS/Styles/base.css")
assert(base:find('@import url("../Styles/main.css");', 1, true) and base:find('@import url("../Styles/base.css");', 1, true), base)

local function attribute(tag, name) return tag:match("%s" .. name .. '="([^"]*)"') end
local function ids(text)
  local found = {}
  for id in text:gmatch('%sid="([^"]*)"') do found[id] = true end
  return found
end

-- Every link without a scheme leads to a file of the book and, with a fragment, to an id there.
local texts, links = {}, {}
for name in entries("Text"):gmatch("[^,]+") do texts[name] = readAll(tree .. "/OEBPS/Text/" .. name) end
local resolved = 0
for name, text in pairs(texts) do
  links[name] = {}
  for tag in text:gmatch("<a%s[^>]*>") do links[name][#links[name] + 1] = attribute(tag, "href") or "-" end
  for tag in text:gmatch("<[al][%a]*%s[^>]*>") do
    local href = attribute(tag, "href")
    if href and not href:match("^%a[%w+.-]*:") then
      local file, fragment = href:match("^([^#]*)#?(.*)$")
      local target = file == "" and text or texts[file]
      if not target and file ~= "" then
        local path = tree .. "/OEBPS/Text/" .. file
        assert(io.open(path, "rb"), name .. ": " .. href .. " leads nowhere")
      end
      assert(fragment == "" or ids(target)[fragment], name .. ": no id for " .. href)
      resolved = resolved + 1
    end
  end
end
assert(resolved == 14, "links that resolve: " .. resolved)

local function expectLinks(name, expected)
  assert(table.concat(links[name], " ") == expected, name .. ": " .. table.concat(links[name], " "))
end
expectLinks("Part.xhtml", "Part00002.xhtml Part00002.xhtml#install Part00002.xhtml Part00003.xhtml#top http://example.org/ #top")
expectLinks("Part00002.xhtml", "Part.xhtml#top Part.xhtml mailto:someone@example.org")
expectLinks("Part00003.xhtml", "Part.xhtml#top Part00002.xhtml#install Part00003.xhtml#top")
assert(texts["Part.xhtml"]:find("<a>a page left out</a>", 1, true), "the link to a page left out keeps its text")
assert(texts["Part.xhtml"]:find("<a>nowhere on this page</a>", 1, true), "a fragment the page does not hold leaves its text")
assert(texts["Part.xhtml"]:find('<link href="Part00002.xhtml" rel="next"', 1, true), texts["Part.xhtml"])
for name, text in pairs(texts) do
  assert(text:find('href="../Styles/main.css"', 1, true), name .. " does not link the style sheet")
  assert(text:find('src="../Images/secimage.png"', 1, true), name .. " does not show the shared picture")
end
assert(texts["Part00003.xhtml"]:find('url("../Images/secimage.png")', 1, true), "the style element's picture")

-- Headings keep their ids; those without one get an id of their own, and the contents use both.
local ncx = readAll(tree .. "/OEBPS/toc.ncx")
for _, src in ipairs({ "Text/Part.xhtml#top", "Text/Part00002.xhtml#install", "Text/Part00003.xhtml#top" }) do
  assert(ncx:find('src="' .. src .. '"', 1, true), "toc.ncx lacks " .. src)
end
for src in ncx:gmatch('src="([^"]*)"') do
  local file, fragment = src:match("^Text/([^#]*)#(.*)$")
  assert(file and ids(texts[file])[fragment], "toc.ncx: " .. src)
end

-- The folder nothing goes into is not in the book, and epubcheck reports nothing.
local report = output("java -jar /usr/share/java/epubcheck.jar " .. quoted(book) .. " 2>&1")
assert(report:find("Messages: 0 fatals / 0 errors / 0 warnings / 0 infos", 1, true), "epubcheck:\n" .. report)

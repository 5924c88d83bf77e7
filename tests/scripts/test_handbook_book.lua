-- A real HTML book nobody here wrote (the HTML of the debian-handbook package): every page in
-- reading order through InsertImage, exported twice, and twice more as an EPUB 3 book with a cover. epubcheck reports nothing but what the
-- import leaves on purpose or finds in the pages; pandoc and ebooklib read the book; FromEPub
-- gives every image the pages reference, byte for byte; the two exports, with a CustomID and
-- SOURCE_DATE_EPOCH, one made by a single thread and one by several workers, are the same bytes
-- and compare equal.
-- Exits with 77 (skipped) when the package's HTML is not installed.
local source, build, work = arg[1], arg[2], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, readAll, sh, output = lib.quoted, lib.readAll, lib.sh, lib.output
local html = "/usr/share/doc/debian-handbook/html/en-US"

local probe = io.open(html .. "/index.html", "rb")
if not probe then
  print("SKIPPED: " .. html .. "/index.html is not there (install the debian-handbook package)")
  os.exit(77)
end
probe:close()

local check = lib.recordCallbacks()

local function exists(path)
  local file = io.open(path, "rb")
  if file then file:close() end
  return file ~= nil
end

local run = lib.run

local function attribute(tag, name)
  return tag:match("%s" .. name .. '="([^"]*)"') or tag:match("%s" .. name .. "='([^']*)'")
end

local function unescaped(reference)
  return (reference:gsub("%%(%x%x)", function(hex) return string.char(tonumber(hex, 16)) end))
end

-- The values of attribute `name` of every `element` of a page, in document order.
local function references(text, element, name)
  local values = {}
  for tag in text:gmatch("<" .. element .. "%s[^>]*>") do values[#values + 1] = attribute(tag, name) or "" end
  return values
end

-- The file name of the n-th page of the book.
local function partName(n) return n == 1 and "Part.xhtml" or string.format("Part%05d.xhtml", n) end

-- Can a child process have a /dev/shm of its own (a private mount namespace, as root)?
local privateShm = os.execute("unshare --mount --propagation private sh -c " ..
  quoted("mount -t tmpfs -o size=16m handbook-shm /dev/shm") .. " >/dev/null 2>&1") == 0
if not privateShm then print("NOTE: no private mount namespace (needs root): /dev/shm is not checked") end

-- Exports every page into target with a host process of its own; the pages in the order imported.
-- With a private /dev/shm the process must leave nothing there: no resource lock, no cancel event.
-- The book has a CustomID and the entries a fixed time, so that every export is the same bytes.
-- `threads`: the workers of its Close; `more`: further arguments of handbook_export.lua (the
-- EPUB version and the cover).
local function export(target, threads, more)
  local host = "env SOURCE_DATE_EPOCH=1700000000 EPUB_THREADS=" .. threads .. " " .. quoted(build .. "/epubhost") .. " " ..
    quoted(source .. "/tests/scripts/handbook_export.lua") .. " " .. quoted(source) .. " " ..
    quoted(html) .. " " .. quoted(target) .. " handbook-2022" .. (more or "")
  local left = work .. "/shm-left.txt"
  if privateShm then
    host = "unshare --mount --propagation private sh -c " .. quoted(
      "mount -t tmpfs -o size=16m handbook-shm /dev/shm || exit 3; \"$@\"; status=$?; ls -A /dev/shm >" ..
      quoted(left) .. "; exit $status") .. " sh " .. host
  end
  local status, log = run(host)
  assert(status == 0, "export to " .. target .. " failed:\n" .. log)
  if privateShm then
    local shm = readAll(left)
    os.remove(left)
    assert(shm == "", "left in /dev/shm by the export: " .. shm)
  end
  local order = {}
  for name in log:gmatch("page=([^\n]+)") do order[#order + 1] = name end
  return order
end

local book = work .. "/handbook.epub"
local again = work .. "/handbook again.epub"
local pages = export(book, 1)
assert(table.concat(export(again, 8), ",") == table.concat(pages, ","), "the two exports imported other orders")

-- The next links reach every page of the book once.
local imported = {}
for _, name in ipairs(pages) do imported[#imported + 1] = name end
table.sort(imported)
local listed = {}
for name in output("ls " .. quoted(html)):gmatch("[^\n]+") do
  if name:match("%.html$") then listed[#listed + 1] = name end
end
assert(#listed > 0 and table.concat(imported, "\n") == table.concat(listed, "\n"),
  "reading order misses pages: imported " .. #imported .. " of " .. #listed)

-- What epubcheck may report: nothing. The links between the pages and to
-- their style sheets lead into the book, the pages themselves are valid (no RSC-005, no SCP
-- message), and the one rule of the package's common.css that CSS cannot parse (the selector
-- "ol.1": a class name cannot start with a digit) is left out of the book's copy, as browsers
-- leave it out.
local expected = { links = 0, styles = 0, styleSyntax = 0 }

local _, report = run("java -jar /usr/share/java/epubcheck.jar " .. quoted(book))
assert(report:find("EPUBCheck completed", 1, true), "epubcheck did not run:\n" .. report)
local found = { links = 0, styles = 0, styleSyntax = 0 }
local byCode, unexpected = {}, {}
for line in report:gmatch("[^\n]+") do
  local severity, code, message = line:match("^(%u+)%((%u+%-%d+)%): (.*)$")
  if code then
    byCode[severity .. " " .. code] = (byCode[severity .. " " .. code] or 0) + 1
    -- A missing resource must be an original page or style sheet, named relative to the page.
    local missing = message:match('Referenced resource "OEBPS/Text/([^"]*)" could not be found')
    local original = missing and missing:gsub("#.*", "")
    if original and not exists(html .. "/" .. unescaped(original)) then original = nil end
    if code == "RSC-007" and severity == "ERROR" and original and original:match("%.html$") then
      found.links = found.links + 1
    elseif code == "RSC-007" and severity == "ERROR" and original and original:match("%.css$") then
      found.styles = found.styles + 1
    elseif code == "CSS-008" and severity == "ERROR" and message:find('Styles/common.css(647,3): An error occurred while parsing the CSS: Token ".1" not allowed here.', 1, true) then
      found.styleSyntax = found.styleSyntax + 1
    else
      unexpected[#unexpected + 1] = line
    end
  end
end
local codes = {}
for code, count in pairs(byCode) do codes[#codes + 1] = code .. ": " .. count end
table.sort(codes)
print("epubcheck messages by code: " .. table.concat(codes, ", "))
print(string.format("page links %d, style sheets %d", found.links, found.styles))
assert(#unexpected == 0, "epubcheck reports what it should not:\n" .. table.concat(unexpected, "\n"))
for class, count in pairs(expected) do
  assert(found[class] == count, string.format("epubcheck: %d %s, expected %d", found[class], class, count))
end
local errors, warnings = report:match("Messages: 0 fatals / (%d+) errors? / (%d+) warnings? / 0 infos")
assert(tonumber(errors) == expected.links + expected.styles + expected.styleSyntax and
  tonumber(warnings) == 0, "epubcheck's totals: " .. tostring(errors) .. " errors, " .. tostring(warnings) .. " warnings")

-- pandoc reads the text of the first pages and of the last one, in reading order.
local status, text = run("pandoc -f epub -t plain --wrap=none " .. quoted(book))
assert(status == 0, text)
local at = 0
for _, phrase in ipairs({ "The Debian Administrator's Handbook", "Linux has been garnering strength",
  "Nat Makar\195\169vitch", "Thanks to those libraries, applications can reuse existing code." }) do
  local next = text:find(phrase, at + 1, true)
  assert(next, "pandoc: no " .. phrase .. " after offset " .. at)
  at = next
end

-- The book unpacked: the manifest's images, and each page as the book holds it.
local unpacked = work .. "/unpacked"
sh("mkdir " .. quoted(unpacked) .. " && cd " .. quoted(unpacked) .. " && unzip -q " .. quoted(book))
local images = {}
for name in output("ls " .. quoted(unpacked .. "/OEBPS/Images")):gmatch("[^\n]+") do images[#images + 1] = name end
assert(#images > 0, "the book has no images")

-- A reader parses pages as XML without their DTD: every page must parse so, and hold no
-- replacement character (U+FFFD) that its original did not.
local python = "/usr/bin/python3"
local parser = work .. "/parse.py"
lib.writeFile(parser, [[
import sys, xml.etree.ElementTree as ET
book, html, names = sys.argv[1], sys.argv[2], sys.argv[3:]
failures = 0
for n, name in enumerate(names, 1):
    page = book + "/OEBPS/Text/" + ("Part.xhtml" if n == 1 else "Part%05d.xhtml" % n)
    try:
        ET.parse(page)
    except ET.ParseError as error:
        print("%s (%s) does not parse: %s" % (page, name, error))
        failures += 1
    replaced = open(page, encoding="utf-8").read().count("\ufffd")
    original = open(html + "/" + name, "rb").read().decode("utf-8", "replace").count("\ufffd")
    if replaced > original:
        print("%s (%s): %d replacement characters, the original %d" % (page, name, replaced, original))
        failures += 1
print("parsed %d pages, %d failures" % (len(names), failures))
sys.exit(1 if failures else 0)
]])
local pageNames = {}
for _, name in ipairs(pages) do pageNames[#pageNames + 1] = quoted(name) end
status, text = run(python .. " " .. quoted(parser) .. " " .. quoted(unpacked) .. " " .. quoted(html) .. " " ..
  table.concat(pageNames, " "))
assert(status == 0, "pages a reader cannot read:\n" .. text)
io.write(text)

-- ebooklib reads the metadata, every page in spine order and every image.
local reader = work .. "/read.py"
lib.writeFile(reader, [[
import sys, ebooklib
from ebooklib import epub
book = epub.read_epub(sys.argv[1], options={'ignore_ncx': False})
print('title=' + book.get_metadata('DC', 'title')[0][0].strip())
for creator in book.get_metadata('DC', 'creator'):
    print('creator=' + creator[0].strip())
print('spine=' + ','.join(book.get_item_with_id(item[0]).get_name() for item in book.spine))
print('images=%d' % len(list(book.get_items_of_type(ebooklib.ITEM_IMAGE))))
]])
status, text = run(python .. " " .. quoted(reader) .. " " .. quoted(book))
assert(status == 0, text)
local spine = {}
for n = 1, #pages do spine[n] = "Text/" .. partName(n) end
for _, line in ipairs({ "title=The Administrator's Handbook", "creator=First Author", "creator=Second Author",
  "spine=" .. table.concat(spine, ","), "images=" .. #images }) do
  assert(text:find(line .. "\n", 1, true), "ebooklib: no " .. line .. " in\n" .. text)
end

-- Every link between the pages leads to the page the original names, and to its id when that
-- page has it; links with a scheme and within the page stay. Which original each image of the
-- book is: the n-th img of a page in the book is the n-th of the original page.
local partOf, inBookText = {}, {}
for n, name in ipairs(pages) do
  partOf[name] = partName(n)
  inBookText[partName(n)] = readAll(unpacked .. "/OEBPS/Text/" .. partName(n))
end
local function hasId(text, id) return text:find('%sid="' .. id:gsub("%p", "%%%0") .. '"') ~= nil end
local originals, imageOf, pageLinks = {}, {}, 0
for n, name in ipairs(pages) do
  local original, inBook = readAll(html .. "/" .. name), inBookText[partName(n)]
  local wanted = {}
  for _, href in ipairs(references(original, "a", "href")) do
    local file, fragment = href:match("^([^#]*)#?(.*)$")
    if href == "" then
      -- an anchor without a link
    elseif href:match("^%a[%w+.-]*:") or file == "" then
      wanted[#wanted + 1] = href
    elseif partOf[unescaped(file)] then
      local target = partOf[unescaped(file)]
      wanted[#wanted + 1] = target .. ((fragment ~= "" and hasId(inBookText[target], fragment)) and "#" .. fragment or "")
      pageLinks = pageLinks + 1
    end
  end
  local got = {}
  for _, href in ipairs(references(inBook, "a", "href")) do if href ~= "" then got[#got + 1] = href end end
  for i = 1, math.max(#wanted, #got) do
    assert(wanted[i] == got[i], name .. ": link " .. i .. " is " .. tostring(got[i]) .. ", expected " .. tostring(wanted[i]))
  end
  for _, href in ipairs(got) do
    local file, fragment = href:match("^([^#]*)#?(.*)$")
    if not href:match("^%a[%w+.-]*:") then
      local target = file == "" and inBook or inBookText[file]
      assert(target and (fragment == "" or hasId(target, fragment)), name .. ": " .. href .. " leads nowhere")
    end
  end
  local styles = 0
  for tag in inBook:gmatch("<link%s[^>]*>") do
    if attribute(tag, "rel") == "stylesheet" then
      local sheet = attribute(tag, "href"):match("^%.%./(Styles/[^/]+%.css)$")
      assert(sheet and exists(unpacked .. "/OEBPS/" .. sheet), name .. ": style sheet " .. attribute(tag, "href"))
      styles = styles + 1
    end
  end
  local linked = 0
  for tag in original:gmatch("<link%s[^>]*>") do
    if attribute(tag, "rel") == "stylesheet" then linked = linked + 1 end
  end
  assert(styles == linked and styles > 0, name .. ": " .. styles .. " style sheets, the original links " .. linked)
  local from, to = references(original, "img", "src"), references(inBook, "img", "src")
  assert(#from == #to, name .. ": " .. #from .. " images, in the book " .. #to)
  for i, reference in ipairs(to) do
    local image = reference:match("^%.%./Images/([^/]+)$")
    assert(image, name .. ": image reference " .. reference)
    local original = html .. "/" .. unescaped(from[i])
    assert(originals[image] == nil or originals[image] == original, image .. " stands for two originals")
    assert(imageOf[original] == nil or imageOf[original] == image, original .. " is in the book twice")
    originals[image], imageOf[original] = original, image
  end
end
local distinct = 0
for _ in pairs(imageOf) do distinct = distinct + 1 end
assert(distinct == 64, "the pages show " .. distinct .. " images")
print(string.format("%d links between pages lead to their pages", pageLinks))
assert(pageLinks > 1000, "too few links between pages: " .. pageLinks)

-- The pictures the style sheets use are those of the package's common folder.
local common = html .. "/Common_Content/images"
local function fromStyleSheets(image)
  for name in output("ls " .. quoted(common)):gmatch("[^\n]+") do
    if readAll(common .. "/" .. name) == readAll(unpacked .. "/OEBPS/Images/" .. image) then return common .. "/" .. name end
  end
end
for _, image in ipairs(images) do
  if not originals[image] then originals[image] = assert(fromStyleSheets(image), image .. " is no image of a page or style sheet") end
end
local sheets = output("ls " .. quoted(unpacked .. "/OEBPS/Styles"))
assert(sheets == "common.css\ndefault.css\nlang.css\noverrides.css\nprint.css\n", "style sheets: " .. sheets)

local extracted = work .. "/extracted"
sh("mkdir " .. quoted(extracted))
local paths = FromEPub(book, extracted)
check("FromEPub:OK", "FromEPub")
assert(type(paths) == "table" and #paths == #images, "FromEPub wrote " .. tostring(paths and #paths) .. " of " .. #images)
local compared = 0
for _, path in ipairs(paths) do
  local image = path:match("([^/]+)$")
  assert(originals[image], image .. " is no image of the book")
  assert(readAll(path) == readAll(originals[image]), image .. " differs from " .. originals[image])
  compared = compared + 1
end
for image in pairs(originals) do assert(exists(extracted .. "/" .. image), image .. " was not extracted") end
print(string.format("%d pages, %d images equal to their originals", #pages, compared))

assert(os.execute("cmp " .. quoted(book) .. " " .. quoted(again)) == 0, "the two exports are not the same bytes")
assert(CompareEPubs(book, again) == true, "the two exports differ")
check("CompareEPubs:OK", "CompareEPubs")

-- The same pages as an EPUB 3 book with a cover, exported twice: the same bytes (the package's
-- time is SOURCE_DATE_EPOCH's), nothing for epubcheck, the cover first in the spine, the
-- contents nested by heading level in the navigation document.
local cover = html .. "/images/case-study.png"
local book3, again3 = work .. "/handbook3.epub", work .. "/handbook3 again.epub"
export(book3, 1, " 3 " .. quoted(cover))
export(again3, 8, " 3 " .. quoted(cover))
assert(os.execute("cmp " .. quoted(book3) .. " " .. quoted(again3)) == 0, "the two EPUB 3 exports are not the same bytes")
assert(CompareEPubs(book3, again3) == true, "the two EPUB 3 exports differ")
check("CompareEPubs:OK", "CompareEPubs EPUB 3")
_, report = run("java -jar /usr/share/java/epubcheck.jar " .. quoted(book3))
assert(report:find("Messages: 0 fatals / 0 errors / 0 warnings / 0 infos", 1, true), "epubcheck on EPUB 3:\n" .. report)
status, text = run(python .. " " .. quoted(reader) .. " " .. quoted(book3))
assert(status == 0, text)
assert(text:find("spine=Text/Cover.xhtml,Text/Part.xhtml,", 1, true), "ebooklib, EPUB 3:\n" .. text)
local opf3 = output("unzip -p " .. quoted(book3) .. " OEBPS/content.opf")
assert(opf3:find('<meta property="dcterms:modified">2023-11-14T22:13:20Z</meta>', 1, true), opf3)
local nav = output("unzip -p " .. quoted(book3) .. " OEBPS/nav.xhtml")
local _, nested = nav:gsub("<li>%s*<a [^>]*>[^<]*</a>%s*<ol>", "")
assert(nested > 10, "the contents are not nested: " .. nested .. " entries hold others")
status, text = run("pandoc -f epub -t plain --wrap=none " .. quoted(book3))
assert(status == 0 and text:find("Linux has been garnering strength", 1, true), "pandoc, EPUB 3:\n" .. text:sub(1, 2000))

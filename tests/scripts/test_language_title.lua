-- Language tags and a non-ASCII title as a script sets them, in the order it set them, and as
-- other readers find them.
local source, work = arg[1], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local check = lib.recordCallbacks()

local target = work .. "/languages.epub"
local title = "Grüße aus Köln, Ærøskøbing"
local book = MakeEPub(target)
assert(book:InsertImage(source .. "/tests/fixtures/small.jpg", "A picture"))
assert(book:SetMetadata("Title", title) == true)
for _, tag in ipairs({ "de", "pt-BR", "en", "en" }) do assert(book:SetMetadata("Language", tag) == true, tag) end
-- Not a tag: refused, and the book goes on without it.
assert(book:SetMetadata("Language", "not a tag") == false)
assert(book:Close() == true)
check("MakeEPub:OK,InsertImage:OK,SetMetadata:OK,SetMetadata:OK,SetMetadata:OK,SetMetadata:OK,"
      .. "SetMetadata:OK,SetMetadata:FAIL,Close:OK", "export")

-- The package document holds each tag once, in the order set, and the title as given.
local opf = lib.output("unzip -p " .. lib.quoted(target) .. " OEBPS/content.opf")
local languages = {}
for tag in opf:gmatch("<dc:language>(.-)</dc:language>") do languages[#languages + 1] = tag end
assert(table.concat(languages, ",") == "de,pt-BR,en", "languages: " .. table.concat(languages, ","))
assert(opf:find("<dc:title>" .. title .. "</dc:title>", 1, true), opf)
-- The metadata follows the calls: the identifier, the title, the languages where the first was
-- set, then the default publisher the script left.
local elements = {}
for name in opf:match("<metadata.-</metadata>"):gmatch("<dc:(%a+)") do
  if elements[#elements] ~= name then elements[#elements + 1] = name end
end
assert(table.concat(elements, ",") == "identifier,title,language,publisher", table.concat(elements, ","))

local jar = "/usr/share/java/epubcheck.jar"
local haveEpubcheck = os.execute("test -f " .. jar .. " && command -v java >/dev/null") == 0
local havePandoc = os.execute("command -v pandoc >/dev/null") == 0
local python = "/usr/bin/python3"
local haveEbooklib = os.execute(python .. " -c 'import ebooklib' 2>/dev/null") == 0
if not (haveEpubcheck and havePandoc and haveEbooklib) then
  print("epubcheck, pandoc or ebooklib missing: skipped")
  os.exit(77)
end

-- epubcheck: no message at all.
local report = lib.output("java -jar " .. jar .. " " .. lib.quoted(target) .. " 2>&1")
for line in report:gmatch("[^\n]+") do
  if line:find("^ERROR") or line:find("^FATAL") or line:find("^WARNING") then error("epubcheck: " .. line) end
end
assert(report:find("Messages: 0 fatals / 0 errors / 0 warnings / 0 infos", 1, true), "epubcheck:\n" .. report)

-- ebooklib: the exact title and the languages, white space included.
local script = work .. "/read.py"
lib.writeFile(script, [[
import sys
from ebooklib import epub
book = epub.read_epub(sys.argv[1], options={'ignore_ncx': False})
print(repr(book.get_metadata('DC', 'title')[0][0]))
print(repr([value for value, _ in book.get_metadata('DC', 'language')]))
]])
local read = lib.output(python .. " " .. lib.quoted(script) .. " " .. lib.quoted(target) .. " 2>/dev/null")
local expected = "'" .. title .. "'\n['de', 'pt-BR', 'en']\n"
assert(read == expected, "ebooklib read " .. read)

-- pandoc: the title and every language.
local meta = lib.output("pandoc -f epub -t markdown -s " .. lib.quoted(target))
assert(meta:find("\ntitle: " .. title .. "\n", 1, true), meta)
local listed = meta:match("\nlanguage:\n(.-\n)%a") or ""
for _, tag in ipairs({ "de", "pt-BR", "en" }) do
  assert(listed:find("- " .. tag .. "\n", 1, true), "pandoc languages: " .. meta)
end

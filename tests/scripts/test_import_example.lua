-- The example book: examples/make_example.lua builds it and says where it is; epubcheck finds
-- nothing at all; pandoc and ebooklib read its chapters, photos, map and cover; all of it as an
-- EPUB 2 and as an EPUB 3 book.
-- With EPUB_EXAMPLE_INTERPRETER set (luajit), that stock interpreter builds it, loading the
-- plug-in itself, instead of the host stand-in.
local source, build, work = arg[1], arg[2], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, readAll = lib.quoted, lib.readAll
local examples = source .. "/examples/"

local run = lib.run

local function expectAll(text, expected, context)
  for _, piece in ipairs(expected) do
    assert(text:find(piece, 1, true), context .. ": no " .. piece .. " in\n" .. text)
  end
end

local interpreter = os.getenv("EPUB_EXAMPLE_INTERPRETER")
local host = quoted(build .. "/epubhost")
if interpreter then
  host = quoted(source .. "/tests/scripts/stock_host.sh") .. " " .. quoted(interpreter) .. " " ..
    quoted(build .. "/libepubplugin.so")
end

-- Without a target it writes build/example.epub beside its folder, and says so in the plain
-- form, here in a copy of the examples so that the repository's build/ stays as it is.
local tree = work .. "/tree"
lib.sh("mkdir -p " .. quoted(tree .. "/build") .. " && cp -R " .. quoted(examples) .. " " .. quoted(tree .. "/examples"))
local status, built = run("cd " .. quoted(tree) .. " && " .. host .. " examples/make_example.lua")
assert(status == 0, "make_example.lua failed:\n" .. built)
assert(built:find("\nBook written to build/example.epub\n", 1, true), built)
assert(io.open(tree .. "/build/example.epub")):close()
lib.sh("rm -r " .. quoted(tree))

local ok, text, reader, file
for _, version in ipairs({ "2", "3" }) do
  local target = work .. "/example book " .. version .. ".epub"
  status, built = run(host .. " " .. quoted(examples .. "make_example.lua") .. " " .. quoted(target) .. " " .. version)
  assert(status == 0, "make_example.lua failed:\n" .. built)
  assert(built:find("Book written to " .. target .. "\n", 1, true), built)

  -- The script validated the book itself, and epubcheck reports nothing at all.
  assert(not built:find("epubcheck is not installed", 1, true), "epubcheck is not installed")
  -- Under AddressSanitizer the host also prints the runtime's notice about its stack switching.
  local stackSwitchNotice = "^==%d+==WARNING: ASan doesn't fully support makecontext/swapcontext"
  for line in built:gmatch("[^\n]+") do
    if not line:match(stackSwitchNotice) then
      assert(not line:find("ERROR") and not line:find("FATAL") and not line:find("WARNING"), line)
    end
  end
  assert(built:find("0 fatals / 0 errors / 0 warnings / 0 infos", 1, true), built)

  -- The map, referenced with an escaped space, and the two photos are in the book as they are.
  local function entry(name)
    local pipe = assert(io.popen("unzip -p " .. quoted(target) .. " " .. quoted(name)))
    local content = pipe:read("*a")
    pipe:close()
    return content
  end
  assert(entry("OEBPS/Images/secimage.jpg") == readAll(examples .. "photo-harbour.jpg"))
  assert(entry("OEBPS/Images/secimage00002.jpg") == readAll(examples .. "photo-lighthouse.jpg"))
  assert(entry("OEBPS/Images/secimage.png") == readAll(examples .. "images/coast map.png"))
  local coast = entry("OEBPS/Text/Part00003.xhtml")
  assert(coast:find('src="../Images/secimage.png"', 1, true), coast)

  if os.execute("command -v pandoc >/dev/null") ~= 0 then error("pandoc is not installed") end
  ok, text = run("pandoc -f epub -t plain " .. quoted(target))
  assert(ok == 0, text)
  expectAll(text, { "Arrival", "caf\195\169", "The Coast Path", "Looking back",
    "Private\194\160\226\128\148 no landing", "Departure", "na\195\175vely", "\194\169 2024 Ellen Marsh" }, "pandoc")
  ok, text = run("pandoc -f epub -t markdown -s " .. quoted(target))
  assert(ok == 0, text)
  assert(text:find("title:%s*|?%s*A Week on the Coast"), text)

  -- Debian's interpreter, where the packaged library is, whatever else comes first on PATH.
  local python = "/usr/bin/python3"
  if os.execute(python .. " -c 'import ebooklib' 2>/dev/null") ~= 0 then error("python3-ebooklib is not installed") end
  reader = work .. "/read.py"
  file = assert(io.open(reader, "wb"))
  file:write([[
import sys, ebooklib
from ebooklib import epub
book = epub.read_epub(sys.argv[1], options={'ignore_ncx': False})
print('title=' + book.get_metadata('DC', 'title')[0][0].strip())
print('author=' + book.get_metadata('DC', 'creator')[0][0].strip())
def walk(items):
    for item in items:
        if isinstance(item, tuple):
            print('toc=' + item[0].title.strip())
            walk(item[1])
        else:
            print('toc=' + item.title.strip())
walk(book.toc)
for item in book.get_items_of_type(ebooklib.ITEM_DOCUMENT):
    print('page=' + item.get_name())
for kind in (ebooklib.ITEM_IMAGE, ebooklib.ITEM_COVER):
    for item in book.get_items_of_type(kind):
        print('image=' + item.get_name())
]])
  file:close()
  ok, text = run(python .. " " .. quoted(reader) .. " " .. quoted(target))
  assert(ok == 0, text)
  expectAll(text, { "title=A Week on the Coast\n", "author=Ellen Marsh\n", "toc=Arrival\n", "toc=The Coast Path\n",
    "toc=Looking back\n", "toc=Departure\n", "page=Text/Cover.xhtml\n", "page=Text/Part.xhtml\n",
    "page=Text/Part00005.xhtml\n",
    "image=Images/secimage.jpg\n", "image=Images/secimage00002.jpg\n", "image=Images/secimage.png\n" }, "ebooklib")
  assert(not text:find("toc=Cover", 1, true), "the cover is no entry of the contents\n" .. text)
  local opf = entry("OEBPS/content.opf")
  assert(opf:find('<meta name="cover" content="secimage.jpg"/>', 1, true), opf)
  assert(opf:find(version == "3" and 'version="3.0"' or 'version="2.0"', 1, true), opf)
end

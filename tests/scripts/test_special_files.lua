-- Sources that are not regular files fail at once: a FIFO nobody writes to must never block a call.
-- A page whose picture is a FIFO is imported without it.
local source, work = arg[1], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, sh, writeFile = lib.quoted, lib.sh, lib.writeFile
local fixtures = source .. "/tests/fixtures/"

local expectCallbacks = lib.recordCallbacks()

local fifos = work .. "/fifos"
sh("mkdir " .. quoted(fifos))
for _, name in ipairs({ "book.epub", "photo.jpg", "figure.png" }) do sh("mkfifo " .. quoted(fifos .. "/" .. name)) end
writeFile(fifos .. "/page.html", '<html><body><p>x</p><img src="figure.png"></body></html>')

local book = assert(MakeEPub(work .. "/book.epub"))
assert(book:InsertImage(fifos .. "/photo.jpg", "FIFO") == false)
assert(book:InsertImage(fifos .. "/page.html", "FIFO image") == true)
assert(book:InsertImage(fixtures .. "small.jpg", "Real") == true)
assert(book:Close() == true)
expectCallbacks("MakeEPub:OK,InsertImage:FAIL,InsertImage:OK,InsertImage:OK,Close:OK", "import")

sh("mkdir " .. quoted(work .. "/out"))
assert(select("#", FromEPub(fifos .. "/book.epub", work .. "/out")) == 0)
expectCallbacks("FromEPub:FAIL - Can't read file " .. fifos .. "/book.epub: not a regular file", "FromEPub")
assert(select("#", CompareEPubs(fifos .. "/book.epub", work .. "/book.epub")) == 0)
expectCallbacks("CompareEPubs:FAIL - Can't read file " .. fifos .. "/book.epub: not a regular file", "CompareEPubs")

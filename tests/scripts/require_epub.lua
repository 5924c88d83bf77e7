-- Run by a stock interpreter whose package.cpath finds epub.so: the plug-in loaded the way of
-- the Lua world, `require "epub"`, and used through the table it returns.
-- arg[1]: the source folder; arg[3]: a scratch folder.
local source, work = assert(arg[1], "source folder expected"), assert(arg[3], "scratch folder expected")

local received = {}
function CallBack(text) received[#received + 1] = text end

local epub = require "epub"
assert(type(epub) == "table", "require gave " .. type(epub))
assert(rawequal(package.loaded.epub, epub))
for _, name in ipairs({ "ePubExporter", "MakeEPub", "CompareEPubs", "FromEPub" }) do
  assert(epub[name] ~= nil, name .. " missing")
  assert(rawequal(epub[name], _G[name]), name .. " is not the registered one")
end
assert(rawequal(epub.MakeEPub, epub.ePubExporter.MakeEPub))
assert(rawequal(require "epub", epub), "a second require loads nothing again")

local function makeBook(target)
  local book = assert(epub.MakeEPub(target))
  assert(book:InsertImage(source .. "/examples/photo-harbour.jpg", "Harbour"))
  assert(book:Close() == true)
end
makeBook(work .. "/one.epub")
makeBook(work .. "/two.epub")
assert(epub.CompareEPubs(work .. "/one.epub", work .. "/two.epub") == true)
local images = assert(epub.FromEPub(work .. "/one.epub", work))
assert(#images == 1, "images: " .. #images)
local made = { "MakeEPub:OK", "InsertImage:OK", "Close:OK" }
local expected = { made[1], made[2], made[3], made[1], made[2], made[3], "CompareEPubs:OK", "FromEPub:OK" }
assert(table.concat(received, ",") == table.concat(expected, ","), "callbacks: " .. table.concat(received, ", "))

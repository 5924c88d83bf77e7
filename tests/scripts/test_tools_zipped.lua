-- FromEPub and CompareEPubs through the plug-in, on books zipped by the zip tool.
local source, work = arg[1], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local sh, readAll, writeFile = lib.sh, lib.readAll, lib.writeFile
local fixtures = source .. "/tests/fixtures/"

local received = {}
function CallBack(text) received[#received + 1] = text end

local function expectReports(expected, context)
  local got = table.concat(received, " | ")
  assert(got == table.concat(expected, " | "), context .. ": callbacks were " .. got)
  received = {}
end

-- A book tree with two images and a page, zipped as `name`.
local function zipBook(name, page)
  local tree = work .. "/" .. name .. ".d"
  sh("mkdir -p '" .. tree .. "/OEBPS/Images' '" .. tree .. "/OEBPS/Text'")
  writeFile(tree .. "/mimetype", "application/epub+zip")
  sh("cp '" .. fixtures .. "small.jpg' '" .. fixtures .. "small.png' '" .. tree .. "/OEBPS/Images/'")
  writeFile(tree .. "/OEBPS/Text/Part.xhtml", page)
  sh("cd '" .. tree .. "' && zip -q -X -0 ../" .. name .. " mimetype && zip -q -X -r ../" .. name .. " OEBPS")
  return work .. "/" .. name
end

local one = zipBook("one.epub", "<p>page</p>")
local copy = work .. "/copy.epub"
sh("cp '" .. one .. "' '" .. copy .. "'")
local changed = zipBook("changed.epub", "<p>Page</p>")

local out = work .. "/out"
sh("mkdir '" .. out .. "'")
local paths = FromEPub(one, out)
expectReports({ "FromEPub:OK" }, "FromEPub")
assert(type(paths) == "table" and #paths == 2, "two paths expected")
local names = {}
for _, path in ipairs(paths) do names[path] = true end
assert(names[out .. "/small.jpg"] and names[out .. "/small.png"], table.concat(paths, ", "))
assert(readAll(out .. "/small.jpg") == readAll(fixtures .. "small.jpg"))
assert(readAll(out .. "/small.png") == readAll(fixtures .. "small.png"))

assert(select("#", FromEPub(fixtures .. "small.jpg", out)) == 0)
assert(received[1]:find("FromEPub:FAIL - Can't open zip file ", 1, true) == 1, received[1])
received = {}
assert(select("#", FromEPub(one, out, out)) == 0)
expectReports({ "FromEPub:FAIL - Invalid arguments" }, "three arguments")
assert(select("#", FromEPub(one, {})) == 0)
expectReports({ "FromEPub:FAIL - Invalid arguments" }, "table argument")

assert(CompareEPubs(one, copy) == true, "byte copy")
expectReports({ "CompareEPubs:OK" }, "byte copy")
assert(CompareEPubs(one, changed) == false, "changed page")
expectReports({ "CompareEPubs:OK" }, "changed page")
assert(select("#", CompareEPubs(one, one)) == 0)
expectReports({ "CompareEPubs:FAIL - Comparing file with itself" }, "itself")
assert(select("#", CompareEPubs(one)) == 0)
expectReports({ "CompareEPubs:FAIL - Invalid arguments" }, "one argument")

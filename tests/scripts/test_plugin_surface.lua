-- The script surface of the plug-in: library, methods, argument rules and callback texts.
local source, work = arg[1], arg[3]
local jpeg = source .. "/tests/fixtures/small.jpg"

local received = {}
function CallBack(text) received[#received + 1] = text end

local function expectCallbacks(expected, what)
  local got = received
  received = {}
  local ok = #got == #expected
  for i = 1, #expected do ok = ok and got[i] == expected[i] end
  if not ok then
    error(what .. ": callbacks {" .. table.concat(got, ", ") .. "}, expected {" .. table.concat(expected, ", ") .. "}", 2)
  end
end

local function expectResults(expected, what, ...)
  local n = select("#", ...)
  if n ~= #expected then error(what .. ": " .. n .. " results, expected " .. #expected, 2) end
  for i = 1, n do
    if select(i, ...) ~= expected[i] then error(what .. ": result " .. i .. " is " .. tostring((select(i, ...))), 2) end
  end
end

-- Library and globals
assert(type(ePubExporter) == "table")
assert(rawequal(MakeEPub, ePubExporter.MakeEPub))
for _, name in ipairs({ "MakeEPub", "InsertImage", "SetMetadata", "Close" }) do
  assert(type(ePubExporter[name]) == "function", name)
end
local protection = getmetatable(ePubExporter)
local keys = {}
for key in pairs(protection) do keys[#keys + 1] = key end
table.sort(keys)
assert(table.concat(keys, ",") == "__gc,__tostring", table.concat(keys, ","))
assert(not pcall(setmetatable, ePubExporter, {}))
assert(tostring(ePubExporter):find("^ePub Exporter: "))

local book = MakeEPub(work .. "/surface.epub")
expectCallbacks({ "MakeEPub:OK" }, "MakeEPub")
assert(type(book) == "userdata")
assert(getmetatable(book) == protection)
assert(tostring(book):find("^ePub Exporter: 0x%x+$"), tostring(book))
local other = MakeEPub(work .. "/other.epub")
assert(tostring(other) ~= tostring(book))
received = {}

-- A method on something that is not an ePubExporter value raises the argument error, no callback.
local methods = { InsertImage = ePubExporter.InsertImage, SetMetadata = ePubExporter.SetMetadata,
                  Close = ePubExporter.Close, __gc = protection.__gc }
local notExporters = { false, 1, "text", {}, io.stdout, print, ePubExporter }
for name, method in pairs(methods) do
  for _, value in ipairs(notExporters) do
    local ok, message = pcall(method, value, "a", "b")
    assert(not ok, name)
    assert(message:find("bad argument #1") and message:find("ePubExporter expected"), message)
  end
  local ok, message = pcall(method)
  assert(not ok and message:find("bad argument #1"), name)
end
expectCallbacks({}, "argument errors")

-- Argument rules of the methods
local cases = {
  { function() return book:InsertImage("title only") end, false, "InsertImage:FAIL" },
  { function() return book:InsertImage(jpeg, {}) end, false, "InsertImage:FAIL" },
  { function() return book:InsertImage(1, 2) end, false, "InsertImage:FAIL" },
  { function() return book:InsertImage(jpeg, "") end, true, "InsertImage:OK" },
  { function() return ePubExporter.InsertImage(book, "ignored", jpeg, "Last two count") end, true, "InsertImage:OK" },
  { function() return book:SetMetadata("Title", "") end, false, "SetMetadata:FAIL" },
  { function() return book:SetMetadata("", "value") end, false, "SetMetadata:FAIL" },
  { function() return book:SetMetadata("only value") end, false, "SetMetadata:FAIL" },
  { function() return book:SetMetadata("Title", "Surface") end, true, "SetMetadata:OK" },
  { function() return book:SetMetadata(1, 2) end, true, "SetMetadata:OK" },
  { function() return book:SetMetadata("Title", "\255 not UTF-8") end, true, "SetMetadata:OK" },
}
for i, case in ipairs(cases) do
  expectResults({ case[2] }, "case " .. i, case[1]())
  expectCallbacks({ case[3] }, "case " .. i)
end

-- MakeEPub without a text on top
expectResults({}, "MakeEPub()", MakeEPub())
expectResults({}, "MakeEPub({})", MakeEPub({}))
expectCallbacks({ "MakeEPub:FAIL", "MakeEPub:FAIL" }, "MakeEPub without path")

-- The inspection functions answer bad arguments through the callback
expectResults({}, "CompareEPubs()", CompareEPubs())
expectResults({}, "FromEPub(1)", FromEPub(1))
expectCallbacks({ "CompareEPubs:FAIL - Invalid arguments", "FromEPub:FAIL - Invalid arguments" }, "inspection")

-- A target that is not an EPUB fails at Close; the value is closed from then on.
local zip = MakeEPub(work .. "/book.zip")
assert(zip:InsertImage(jpeg, "page"))
received = {}
expectResults({ false }, "Close of zip", zip:Close())
assert(io.open(work .. "/book.zip") == nil)
expectResults({ false }, "closed InsertImage", zip:InsertImage(jpeg, "t"))
expectResults({ false }, "closed SetMetadata", zip:SetMetadata("k", "v"))
expectResults({ false }, "closed Close", zip:Close())
expectCallbacks({ "Close:FAIL", "InsertImage:FAIL", "SetMetadata:FAIL", "Close:FAIL" }, "closed value")
protection.__gc(zip)

-- A missing, failing or odd CallBack changes no result and raises nothing.
local callbacks = {
  false,
  function() error("callback failed") end,
  function() return 1, 2, 3 end,
  function() return function() error("in the coroutine") end end,
}
for i, callback in ipairs(callbacks) do
  CallBack = callback or nil
  expectResults({ true }, "callback " .. i, book:SetMetadata("Subject", "s" .. i))
  local value = MakeEPub(work .. "/cb" .. i .. ".zip")
  assert(type(value) == "userdata")
  expectResults({ false }, "callback close " .. i, value:Close())
  local a, b, c = "x", book:SetMetadata("Subject", "t"), "z"
  assert(a == "x" and b == true and c == "z")
end
CallBack = function(text) received[#received + 1] = text end

other:Close()
assert(book:Close() ~= nil)

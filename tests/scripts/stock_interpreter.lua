-- Run by Debian's stock lua5.1 after package.loadlib(...)() registered the plug-in.
-- arg[3]: a scratch folder.
local work = assert(arg[3], "scratch folder expected")

local received = {}
function CallBack(text) received[#received + 1] = text end

assert(type(ePubExporter) == "table", "ePubExporter missing")
for _, name in ipairs({ "MakeEPub", "CompareEPubs", "FromEPub" }) do
  assert(type(_G[name]) == "function", name .. " missing")
end
assert(rawequal(MakeEPub, ePubExporter.MakeEPub))

assert(select("#", MakeEPub()) == 0)
local book = assert(MakeEPub(work .. "/stock.zip"))
assert(book:SetMetadata("Title", "Stock"))
assert(book:Close() == false)
local expected = { "MakeEPub:FAIL", "MakeEPub:OK", "SetMetadata:OK", "Close:FAIL" }
assert(#received == #expected, "callbacks: " .. table.concat(received, ", "))
for i, text in ipairs(expected) do
  assert(received[i] == text, "callback " .. i .. ": " .. tostring(received[i]))
end

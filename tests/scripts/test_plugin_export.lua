-- Books exported through the script surface: Close, collection, cancellation.
local source, work = arg[1], arg[3]
local jpeg = source .. "/tests/fixtures/small.jpg"

local received = {}
function CallBack(text) received[#received + 1] = text end
local function take()
  local got = table.concat(received, ",")
  received = {}
  return got
end

local function contents(path)
  local file = io.open(path, "rb")
  if not file then return nil end
  local data = file:read("*a")
  file:close()
  return data
end

-- A closed book is a zip file at its target; a second Close touches nothing.
local target = work .. "/picture book.epub"
local book = MakeEPub(target)
assert(book:SetMetadata("Title", "Pictures"))
assert(book:InsertImage(jpeg, "A picture"))
assert(book:Close() == true)
assert(take() == "MakeEPub:OK,SetMetadata:OK,InsertImage:OK,Close:OK")
local written = assert(contents(target), "no book at the target")
assert(written:sub(1, 4) == "PK\3\4")
assert(book:Close() == false)
assert(take() == "Close:FAIL")
assert(contents(target) == written)

-- An open value that is collected is still exported, without any callback.
local collected = work .. "/collected.EPUB"
do
  local dropped = MakeEPub(collected)
  dropped:InsertImage(jpeg, "Dropped")
end
take()
collectgarbage("collect")
collectgarbage("collect")
assert(contents(collected), "collected book not exported")
assert(take() == "")

-- SignalCancel cancels the next export: false and Close:FALSE, no file; the signal is used up.
local cancelled = work .. "/cancelled.epub"
book = MakeEPub(cancelled)
assert(book:InsertImage(jpeg, "Never"))
assert(SignalCancel() == true)
take()
assert(book:Close() == false)
assert(take() == "Close:FALSE")
assert(contents(cancelled) == nil)

local after = work .. "/after.epub"
book = MakeEPub(after)
assert(book:InsertImage(jpeg, "After"))
assert(book:Close() == true)
assert(contents(after))

-- A target in a folder that does not exist fails and leaves nothing.
book = MakeEPub(work .. "/no such folder/book.epub")
assert(book:InsertImage(jpeg, "Lost"))
take()
assert(book:Close() == false)
assert(take() == "Close:FAIL")

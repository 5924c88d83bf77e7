-- Run by an example host (examples/host): the plug-in is registered and the host's cancellation
-- event is in place, so that SignalCancel() cancels the next export and only that one.
-- arg is not set by those hosts: the folders come from the environment.
local source = assert(os.getenv("EPUB_SOURCE_DIR"), "EPUB_SOURCE_DIR expected")
local work = assert(os.getenv("EPUB_WORK_DIR"), "EPUB_WORK_DIR expected")

local received = {}
function CallBack(text) received[#received + 1] = text end

-- /proc/self is the host itself: its event carries its process id.
local pid = assert(io.open("/proc/self/stat")):read("*l"):match("^(%d+)")
local event = assert(io.open("/dev/shm/sem.Local\\PIXMERGE_CANCELED_EVENT_" .. pid), "no cancellation event")
event:close()
print("host pid " .. pid)

local function export(target)
  local book = assert(MakeEPub(target))
  assert(book:InsertImage(source .. "/examples/photo-harbour.jpg", "Harbour"))
  return book:Close()
end
assert(SignalCancel() == true, "the event could not be signalled")
assert(export(work .. "/cancelled.epub") == false, "the signalled export was not cancelled")
assert(io.open(work .. "/cancelled.epub") == nil, "a cancelled export left its target")
assert(export(work .. "/book.epub") == true, "one signal cancelled two exports")
assert(#assert(FromEPub(work .. "/book.epub", work)) == 1)
local expected = "MakeEPub:OK,InsertImage:OK,Close:FALSE,MakeEPub:OK,InsertImage:OK,Close:OK,FromEPub:OK"
assert(table.concat(received, ",") == expected, "callbacks: " .. table.concat(received, ","))

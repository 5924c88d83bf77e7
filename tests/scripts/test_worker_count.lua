-- The Close of a book spreads its work over EPUB_THREADS workers (else one per processor): the
-- book is the same bytes whatever their number, for books of pages, style sheets, a font and
-- pictures of every way an entry goes into the archive (a JPEG photo stored as it is, since
-- deflate gains it nothing; a PNG, a drawing and a picture too large to hold in memory deflated),
-- and with more pages than the workers make ahead. A number of workers that is none fails the
-- export and leaves nothing.
local source, build, work = arg[1], arg[2], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, sh, output, readAll, writeFile = lib.quoted, lib.sh, lib.output, lib.readAll, lib.writeFile

-- Exports `which` into `target` in a host of its own with `threads` workers; its exit status and
-- everything it wrote.
local function export(which, target, threads, folder)
  local log = work .. "/export.log"
  local command = "env SOURCE_DATE_EPOCH=1700000000 EPUB_THREADS=" .. threads .. " " .. quoted(build .. "/epubhost") ..
    " " .. quoted(source .. "/tests/scripts/worker_export.lua") .. " " .. quoted(source) .. " " .. which .. " " ..
    quoted(target) .. " " .. quoted(folder or "") .. " >" .. quoted(log) .. " 2>&1"
  local status = os.execute(command)
  return status, readAll(log)
end

-- Pages beyond what the workers make ahead, each showing one of the pictures.
local made = work .. "/made"
sh("mkdir " .. quoted(made))
-- A photo's bytes after its header are as good as random, as the noise of this one is.
writeFile(made .. "/photo.jpg", "\255\216\255\224")
sh("head -c 300000 /dev/urandom >>" .. quoted(made .. "/photo.jpg"))
sh("cp " .. quoted(source .. "/tests/fixtures/small.png") .. " " .. quoted(made .. "/small.png"))
writeFile(made .. "/drawing.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">' ..
  string.rep('<circle cx="20" cy="20" r="10" fill="blue"/>', 200) .. "</svg>")
-- Above the 64 MB the workers hold in memory: the zip library deflates it as it writes. Its
-- zeros are a hole of the file, which the copy into the book keeps.
writeFile(made .. "/large.png", "\137PNG\r\n\026\n")
sh("truncate -s 70M " .. quoted(made .. "/large.png"))
local pictures = { "photo.jpg", "small.png", "drawing.svg", "photo.jpg" }
for n = 1, 300 do
  local picture = n == 150 and "large.png" or pictures[n % #pictures + 1]
  writeFile(string.format("%s/page%03d.html", made, n), string.format(
    "<html><head><title>Page %d</title></head><body><h1>Page %d</h1><p>Text of page %d.</p>" ..
    '<p><img src="%s" alt="Picture"/></p></body></html>', n, n, n, picture))
end

local threadCounts = { 1, 2, 7 }
for _, which in ipairs({ "example", "linked", "made" }) do
  local first
  for _, threads in ipairs(threadCounts) do
    local target = string.format("%s/%s-%d.epub", work, which, threads)
    local status, log = export(which, target, threads, made)
    assert(status == 0, which .. " with " .. threads .. " workers failed:\n" .. log)
    if first then
      assert(os.execute("cmp -s " .. quoted(first) .. " " .. quoted(target)) == 0,
        which .. ": the book made by " .. threads .. " workers is not the bytes of the one made by one")
    end
    first = first or target
  end
end

-- How each entry went in: unzip -Z -v tells the method of each.
local methods = {}
local name
for line in output("unzip -Z -v " .. quoted(work .. "/made-1.epub")):gmatch("[^\n]+") do
  name = line:match("^  (OEBPS/%S+)$") or name
  local method = line:match("^  compression method:%s+(.+)$")
  if method and name then methods[name] = method end
end
local stored, deflated = 0, 0
for entry, method in pairs(methods) do
  if entry:match("%.jpg$") then
    assert(method == "none (stored)", entry .. " is " .. method)
    stored = stored + 1
  elseif entry:match("%.png$") or entry:match("%.svg$") or entry:match("%.xhtml$") then
    assert(method == "deflated", entry .. " is " .. method)
    deflated = deflated + 1
  end
end
assert(stored == 1 and deflated == 303, stored .. " stored, " .. deflated .. " deflated")
-- The pictures come out as they went in: the checksums of the book's are those of the sources.
local function checksum(command) return output(command .. " | md5sum") end
local inBook, sources = {}, {}
for entry in output("unzip -Z1 " .. quoted(work .. "/made-1.epub") .. " 'OEBPS/Images/*'"):gmatch("[^\n]+") do
  if entry:sub(-1) ~= "/" then inBook[#inBook + 1] = checksum("unzip -p " .. quoted(work .. "/made-1.epub") .. " " .. quoted(entry)) end
end
for _, picture in ipairs({ "photo.jpg", "small.png", "drawing.svg", "large.png" }) do
  sources[#sources + 1] = checksum("cat " .. quoted(made .. "/" .. picture))
end
table.sort(inBook)
table.sort(sources)
assert(table.concat(inBook) == table.concat(sources), "the pictures in the book are not those of the pages")

-- Workers that are none, or a number that is not one, fail the export with the value named.
for _, value in ipairs({ "0", "-1", "many", "1025" }) do
  local target = work .. "/refused.epub"
  local status, log = export("linked", target, quoted(value))
  assert(status ~= 0, "EPUB_THREADS=" .. value .. " was taken:\n" .. log)
  assert(log:find('Error:EPUB_THREADS is not a number of threads from 1 to 1024: "' .. value .. '"', 1, true), log)
  assert(io.open(target) == nil, "a book was written with EPUB_THREADS=" .. value)
end

-- The same calls with a CustomID and SOURCE_DATE_EPOCH give the same bytes, in any time zone,
-- with any umask and a few seconds apart; without them the books differ in bytes but
-- CompareEPubs finds them equal. A SOURCE_DATE_EPOCH that is no number of seconds fails the
-- export and leaves nothing.
local source, build, work = arg[1], arg[2], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, output = lib.quoted, lib.output
local check = lib.recordCallbacks()

-- Exports the driver's book to `target` in a new host started by `launch` (shell words that
-- end in env(1) and its settings); its exit status and everything it wrote.
local function export(launch, target, customId)
  local log = work .. "/export.log"
  local command = launch .. " " .. quoted(build .. "/epubhost") .. " " ..
    quoted(source .. "/tests/scripts/reproducible_export.lua") .. " " .. quoted(source) .. " " ..
    quoted(target) .. " " .. quoted(customId) .. " >" .. quoted(log) .. " 2>&1"
  local status = os.execute(command)
  return status, lib.readAll(log)
end

local function same(a, b) return os.execute("cmp -s " .. quoted(a) .. " " .. quoted(b)) == 0 end

local fixed, again, loose = work .. "/fixed.epub", work .. "/again.epub", work .. "/loose.epub"
local status, log = export("env SOURCE_DATE_EPOCH=1700000001 TZ=UTC", fixed, "ABC-123")
assert(status == 0, log)
-- Far enough apart that the files' own times would differ in the archive's two-second steps.
lib.sh("sleep 2")
status, log = export("umask 077; env SOURCE_DATE_EPOCH=1700000001 TZ=Asia/Kolkata", again, "ABC-123")
assert(status == 0, log)
assert(same(fixed, again), "two exports with CustomID and SOURCE_DATE_EPOCH differ")

-- The UUID is the version-5 one of "ABC-123" in the book namespace (see docs/script-api.md).
local opf = output("unzip -p " .. quoted(fixed) .. " OEBPS/content.opf")
assert(opf:find("urn:uuid:417369e0-6dfc-54c6-b834-a6f47cf5982f", 1, true), opf)
-- Every entry, folders too, carries the time stamp's UTC fields and fixed permissions: a folder
-- (its name ends in "/") those of a folder, a file those of a file.
local entries = 0
for line in output("TZ=UTC unzip -Z -T " .. quoted(fixed)):gmatch("[^\n]+") do
  if line:match("^[-d]") then
    entries = entries + 1
    assert(line:find(" 20231114.221320 ", 1, true), line)
    local mode = line:sub(1, 10)
    local expected = line:sub(-1) == "/" and "drwxr-xr-x" or "-rw-r--r--"
    assert(mode == expected, line)
  end
end
assert(entries == 13, entries .. " entries")

-- Without SOURCE_DATE_EPOCH the entries carry the time of the export; without CustomID too,
-- the UUID is random. The bytes differ, CompareEPubs does not mind.
local plain, plainAgain = work .. "/plain.epub", work .. "/plain-again.epub"
for _, run in ipairs({ { loose, "ABC-123" }, { plain, "" }, { plainAgain, "" } }) do
  status, log = export("env -u SOURCE_DATE_EPOCH", run[1], run[2])
  assert(status == 0, log)
end
for _, pair in ipairs({ { fixed, loose }, { plain, plainAgain } }) do
  assert(not same(pair[1], pair[2]), pair[2] .. " is byte-identical to " .. pair[1])
  assert(CompareEPubs(pair[1], pair[2]) == true, pair[1] .. " and " .. pair[2])
end
check("CompareEPubs:OK,CompareEPubs:OK", "CompareEPubs")

local refused = work .. "/refused.epub"
status, log = export("env SOURCE_DATE_EPOCH=soon", refused, "ABC-123")
assert(status ~= 0, log)
assert(log:find('Error:SOURCE_DATE_EPOCH is not a number of seconds: "soon"', 1, true), log)
assert(io.open(refused) == nil, "a book was written with a malformed SOURCE_DATE_EPOCH")

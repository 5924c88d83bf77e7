-- The accessibility checker Ace by DAISY (scripts/ace.sh, installed by scripts/setup.sh) finds
-- nothing critical or serious in the example book and in the book of every page of the
-- debian-handbook HTML, each as an EPUB 2 and as an EPUB 3 book with a cover, and reads the
-- accessibility metadata the plug-in gives them. The books are checked at once. Without the
-- handbook package only the example books are checked.
local source, build, work = arg[1], arg[2], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, readAll, writeFile = lib.quoted, lib.readAll, lib.writeFile
local ace = source .. "/scripts/ace.sh"
local handbook = "/usr/share/doc/debian-handbook/html/en-US"

assert(os.execute(quoted(ace) .. " installed") == 0, "Ace is not installed: run scripts/setup.sh")

local run = lib.run

local host = quoted(build .. "/epubhost")
local books = {}
local status, log
for _, version in ipairs({ "2", "3" }) do
  local book = { name = "example-epub" .. version, path = work .. "/example" .. version .. ".epub" }
  books[#books + 1] = book
  status, log = run(host .. " " .. quoted(source .. "/examples/make_example.lua") .. " " .. quoted(book.path) .. " " ..
    version)
  assert(status == 0, "make_example.lua failed:\n" .. log)
end
local probe = io.open(handbook .. "/index.html", "rb")
if probe then
  probe:close()
  for _, version in ipairs({ "2", "3" }) do
    local book = { name = "handbook-epub" .. version, path = work .. "/handbook" .. version .. ".epub" }
    books[#books + 1] = book
    status, log = run(host .. " " .. quoted(source .. "/tests/scripts/handbook_export.lua") .. " " .. quoted(source) ..
      " " .. quoted(handbook) .. " " .. quoted(book.path) .. " '' " .. version .. " " ..
      quoted(handbook .. "/images/case-study.png"))
    assert(status == 0, "handbook_export.lua failed:\n" .. log)
  end
else
  print("NOTE: " .. handbook .. " is not there (debian-handbook package): only the example books are checked")
end

-- Ace on every book at once; each report in a folder of its own.
local commands = {}
for _, book in ipairs(books) do
  book.report = work .. "/ace-" .. book.name
  commands[#commands + 1] = "(" .. quoted(ace) .. " check " .. quoted(book.report) .. " " .. quoted(book.path) ..
    " >" .. quoted(book.report .. ".log") .. " 2>&1; echo $? >" .. quoted(book.report .. ".status") .. ")&"
end
assert(os.execute(table.concat(commands, " ") .. " wait") == 0, "could not start Ace")

-- Per book: the findings by impact and rule, and the accessibility metadata Ace read.
local summary = work .. "/summary.py"
writeFile(summary, [[
import collections, json, sys
report = json.load(open(sys.argv[1] + "/report.json"))
found = collections.Counter()
for page in report["assertions"]:
    for assertion in page["assertions"]:
        test = assertion["earl:test"]
        found[(test["earl:impact"], test["dct:title"], page["earl:testSubject"]["url"])] += 1
for (impact, rule, url), n in sorted(found.items()):
    print("finding %s %s %s: %d" % (impact, rule, url, n))
for name in sorted(report["a11y-metadata"]["present"]):
    print("metadata " + name)
]])
for _, book in ipairs(books) do
  local exit = readAll(book.report .. ".status")
  assert(exit == "0\n", "Ace failed on " .. book.path .. " (" .. exit .. "):\n" .. readAll(book.report .. ".log"))
  status, log = run("/usr/bin/python3 " .. quoted(summary) .. " " .. quoted(book.report))
  assert(status == 0, log)
  local grave = {}
  for line in log:gmatch("[^\n]+") do
    if line:match("^finding critical ") or line:match("^finding serious ") then grave[#grave + 1] = line end
  end
  assert(#grave == 0, book.name .. ": Ace finds\n" .. table.concat(grave, "\n") .. "\n" .. log)
  for _, name in ipairs({ "schema:accessMode", "schema:accessModeSufficient", "schema:accessibilityFeature",
    "schema:accessibilityHazard", "schema:accessibilitySummary" }) do
    assert(log:find("metadata " .. name .. "\n", 1, true), book.name .. ": Ace reads no " .. name .. "\n" .. log)
  end
  print(book.name .. ": " .. (log:find("finding ") and log or "no findings"))
end

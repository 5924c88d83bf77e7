-- Pages with what real HTML has and XHTML 1.1 has not (presentational attributes, bare text,
-- scripts and what shows without them, bad and repeated ids, named entities, quoted font
-- names), through InsertImage into one book: each saved page holds what it should, epubcheck
-- finds nothing but the empty folders, and every page parses as XML without its DTD.
local source, work = arg[1], arg[3]
local lib = dofile(source .. "/tests/scripts/testlib.lua")
local quoted, output = lib.quoted, lib.output
local fixtures = source .. "/tests/fixtures/pages/"
local check = lib.recordCallbacks()

local nbsp, eacute, mdash = "\194\160", "\195\169", "\226\128\148"

-- Each fixture with what its saved page must and must not hold (plain text, not patterns).
local cases = {
  { "presentational.html",
    present = { "height: 20px", "white-space: nowrap", "width: 50px", "width: 10%", "float: left", "border: 0",
      "margin-left: 3px; margin-right: 3px", "margin-top: 4px; margin-bottom: 4px", "clear: both",
      "text-align: center", "text-align: right", "text-align: left", "margin-left: auto; margin-right: auto",
      "height: 2px", "list-style-type: square", "list-style-type: lower-roman", "caption-side: bottom",
      'alt=""', "<pre>preformatted</pre>", 'cellspacing="0"', 'valign="top"' },
    absent = { " nowrap=", " bgcolor=", " hspace=", " vspace=", " clear=", " noshade=", " size=", " start=",
      " value=", " type=\"square\"", " type=\"i\"", "align=\"center\"", "align=\"left\"", " text=" } },
  { "bare-text.html",
    present = { "Bare text in the body with <b>bold</b> words.", "<p>A paragraph.</p>",
      "Quoted <i>text</i> directly in the quote." },
    pattern = "<blockquote>%s*<div>%s*Quoted" },
  { "script.html",
    present = { "Clickable text.", 'alt="picture"', "<p>Scripts are off.</p>" },
    absent = { "<script", "noscript", "onload", "onclick", "onmouseover", "init()", "written" } },
  { "ids.html",
    present = { 'id="same">first', 'id="same_2">second', 'id="id_2nd"', 'id="with_space"', 'id="a_b"',
      'id="anchor"', 'href="#same"', 'href="#id_2nd"', 'href="#with_space"', 'href="#a_b"', 'href="#anchor"',
      'href="#top"' },
    absent = { " name=" } },
  { "entities.html",
    present = { "<title>Caf" .. eacute .. " " .. mdash .. " entities</title>", "no" .. nbsp .. "break",
      "caf" .. eacute .. ",", "dash " .. mdash, "&lt;tags&gt; &amp; \"quotes\"", 'title="a' .. nbsp .. 'b"' },
    absent = { "&nbsp;", "&eacute;", "&mdash;", "&quot;" } },
  { "font.html",
    present = { 'font-family: "Courier New", monospace', 'font-family: "Times New Roman"; color: red' },
    absent = { "&quot;" } },
}

local book = work .. "/pages.epub"
local epub = MakeEPub(book)
check("MakeEPub:OK", "MakeEPub")
-- The pages show a picture of the folder above theirs.
assert(epub:SetMetadata("ResourceRoot", source .. "/tests/fixtures") == true, "ResourceRoot")
check("SetMetadata:OK", "ResourceRoot")
for _, case in ipairs(cases) do
  assert(epub:InsertImage(fixtures .. case[1], "") == true, "InsertImage " .. case[1])
  check("InsertImage:OK", case[1])
end
assert(epub:SetMetadata("Title", "Valid pages") == true, "SetMetadata")
check("SetMetadata:OK", "Title")
assert(epub:Close() == true, "Close")
check("Close:OK", "Close")

local unpacked = work .. "/unpacked"
lib.sh("mkdir " .. quoted(unpacked) .. " && cd " .. quoted(unpacked) .. " && unzip -q " .. quoted(book))
for n, case in ipairs(cases) do
  local name = n == 1 and "Part.xhtml" or string.format("Part%05d.xhtml", n)
  local page = lib.readAll(unpacked .. "/OEBPS/Text/" .. name)
  for _, text in ipairs(case.present or {}) do
    assert(page:find(text, 1, true), case[1] .. ": no " .. text .. " in\n" .. page)
  end
  for _, text in ipairs(case.absent or {}) do
    assert(not page:find(text, 1, true), case[1] .. ": " .. text .. " in\n" .. page)
  end
  assert(not case.pattern or page:find(case.pattern), case[1] .. ": no " .. tostring(case.pattern) .. " in\n" .. page)
  assert(page:sub(1, 3) == "\239\187\191" and page:find("^\239\187\191<%?xml [^\n]*%?>\r\n<!DOCTYPE html PUBLIC " ..
    "\"%-//W3C//DTD XHTML 1%.1//EN\" \"http://www%.w3%.org/TR/xhtml11/DTD/xhtml11%.dtd\">\r\n<html "),
    case[1] .. ": not the page's start\n" .. page)
  assert(not page:gsub("\r\n", ""):find("[\r\n]"), case[1] .. ": a line end that is not CR LF")
end

local report = output("java -jar /usr/share/java/epubcheck.jar " .. quoted(book) .. " 2>&1")
assert(report:find("EPUBCheck completed", 1, true), "epubcheck did not run:\n" .. report)
for line in report:gmatch("[^\n]+") do
  assert(not line:match("^%u+%(%u+%-%d+%)"), "epubcheck: " .. line .. "\n" .. report)
end
assert(report:find("Messages: 0 fatals / 0 errors / 0 warnings / 0 infos", 1, true), report)

local parser = work .. "/parse.py"
lib.writeFile(parser, [[
import glob, sys, xml.etree.ElementTree as ET
for page in sorted(glob.glob(sys.argv[1] + "/OEBPS/Text/*.xhtml")):
    ET.parse(page)
]])
lib.sh("/usr/bin/python3 " .. quoted(parser) .. " " .. quoted(unpacked))

-- Builds the same book from the example content every time, run by test_reproducible_book.lua:
--   epubhost reproducible_export.lua SOURCE_DIR TARGET [CUSTOM_ID]
local source, target, customId = arg[1], arg[2], arg[3]
local examples = source .. "/examples/"

local book = assert(MakeEPub(target), "MakeEPub " .. target)
assert(book:SetMetadata("Title", "A Week on the Coast"))
assert(book:SetMetadata("Author", "Ellen Marsh"))
if customId and customId ~= "" then assert(book:SetMetadata("CustomID", customId)) end
for _, page in ipairs({ { "chapter1.html", "Arrival" }, { "photo-harbour.jpg", "The harbour" },
                        { "chapter2.html", "The Coast Path" } }) do
  assert(book:InsertImage(examples .. page[1], page[2]), "InsertImage " .. page[1])
end
assert(book:Close(), "Close " .. target)

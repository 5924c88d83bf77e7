#!/usr/bin/env bash
# The least an export must do for a book of COUNT pages: two runs of the tidy command per page
# (one when a page is read in, one when it is saved), with the options the plug-in gives the
# library, then `zip -9` of the book's staged tree.
#   floor.sh PAGES_DIR COUNT STAGED_DIR OUT.zip SCRATCH_DIR
set -euo pipefail
pages=$1 count=$2 staged=$3 out=$4 scratch=$5
options=(-q -asxhtml -utf8 --preserve-entities yes --anchor-as-name no --alt-text "" -clean
  --css-prefix sec --doctype strict --enclose-text yes -wrap 0 --newline LF --indent auto
  --tidy-mark no --force-output yes --show-warnings no)
mkdir -p "$scratch"
for ((i = 1; i <= count; i++)); do
  page=$(printf '%s/page%05d.html' "$pages" "$i")
  # tidy exits with 1 for warnings, which every real page has.
  tidy "${options[@]}" -o "$scratch/a.xhtml" "$page" 2>/dev/null || [ $? -eq 1 ]
  tidy "${options[@]}" -o "$scratch/b.xhtml" "$scratch/a.xhtml" 2>/dev/null || [ $? -eq 1 ]
done
rm -f "$out"
cd "$staged"
zip -q -9 -r -X "$out" mimetype META-INF OEBPS

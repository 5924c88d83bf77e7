#!/usr/bin/env bash
# Measures the plug-in on real document sets of different makers: fetches a few Debian
# documentation packages, builds a book of each with scripts/folder_book.lua, and prints what
# epubcheck and Ace (scripts/ace.sh) report on each, by code and by rule.
#   scripts/docset_books.sh WORK_DIR [EPUBHOST]
# WORK_DIR keeps the packages, the books and the reports; EPUBHOST defaults to build/epubhost.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "$1") host=$(realpath "${2:-build/epubhost}")
mkdir -p "$work"
# package, folder of its HTML, title: Sphinx, DocBook, Doxygen, texinfo.
sets=(
  "python-jinja2-doc|usr/share/doc/python-jinja2-doc/html|Jinja"
  "maint-guide|usr/share/doc/maint-guide/html|Debian New Maintainers' Guide"
  "libjsoncpp-doc|usr/share/doc/libjsoncpp-doc|JsonCpp"
  "gettext-doc|usr/share/doc/gettext|GNU gettext"
)
for set in "${sets[@]}"; do
  IFS='|' read -r package folder title <<<"$set"
  if [ ! -d "$work/$package" ]; then
    (cd "$work" && apt-get download -q "$package" >/dev/null && dpkg-deb -x "$package"_*.deb "$package")
  fi
  book=$work/$package.epub
  # What the pages lack (missing pictures, ...) goes to the set's log.
  "$host" --log-level OFF scripts/folder_book.lua "$work/$package/$folder" "$book" "$title" 2>"$work/$package.log" | tail -1
  java -jar /usr/share/java/epubcheck.jar "$book" >"$work/$package.epubcheck.txt" 2>&1 || true
  scripts/ace.sh check "$work/$package.ace" "$book"
  python3 - "$work/$package" <<'PY'
import collections, json, re, sys
base = sys.argv[1]
text = open(base + ".epubcheck.txt").read()
codes = collections.Counter(re.findall(r"^(ERROR|WARNING|FATAL)\((\w+-\d+)\)", text, re.M))
totals = re.search(r"Messages: (\d+) fatals / (\d+) errors / (\d+) warnings", text)
print("  epubcheck: %s fatal, %s errors, %s warnings" % totals.groups(),
      ", ".join("%s %s: %d" % (s, c, n) for (s, c), n in sorted(codes.items())))
report = json.load(open(base + ".ace/report.json"))
rules = collections.Counter()
for page in report["assertions"]:
    for assertion in page["assertions"]:
        rules[(assertion["earl:test"]["earl:impact"], assertion["earl:test"]["dct:title"])] += 1
impacts = collections.Counter()
for (impact, _), n in rules.items(): impacts[impact] += n
print("  Ace:", ", ".join("%s %d" % item for item in sorted(impacts.items())) or "no findings")
for (impact, rule), n in sorted(rules.items()): print("    %s %s: %d" % (impact, rule, n))
PY
done

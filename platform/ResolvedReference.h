#pragma once
// What a reference found in a file names, read as a browser reads it against the file: URL of
// that file (and a host without a scheme as on the web page the file was saved from): another
// place, a script, a data: URI, the same document, or a local file with its fragment.
#include <string>
#include <string_view>

namespace platform {

// The scheme given to a reference that names a host but no scheme ("//host/path"). Such a
// reference takes the scheme of the page it stands in, and the pages were saved from the web,
// which serves them over HTTPS; read against the file: URL of the saved copy, or of the book, it
// would name a file on that host, which no reader can open.
inline constexpr std::string_view kWebScheme = "https:";

struct ResolvedReference {
    enum class Kind {
        Remote,        // a scheme other than file: ("http:", "mailto:" ...), or a host: `url`
        Script,        // code to run: "javascript:" or "vbscript:", or a data: URI of an HTML page
        Data,          // a data: URI, which carries its own bytes
        SameDocument,  // no path: "", "#part", "?query"
        File,          // a local file: `path`
        Unusable,      // a local path that no file here can have: `problem` says why
    };
    Kind kind = Kind::Unusable;
    // Lower case, without the colon; empty when the reference has none.
    std::string scheme;
    // For a file: absolute, "." and ".." resolved, repeated "/" collapsed, each segment
    // percent-decoded once; it ends in "/" when it names a folder. Symbolic links stay as they are. For a data: URI, the URI without
    // its fragment (which data: URIs do not carry as data), still encoded.
    std::string path;
    // A ".." had no folder left to leave: the path stopped at the root, as a browser's does.
    bool climbedAboveRoot = false;
    // For a remote reference, the address it loads: the reference as written when it names its
    // scheme; else ("//host/path") kWebScheme and the reference as a browser reads it on a web
    // page: without the white space around it and the tabs and line breaks inside it, with "/"
    // for each "\" before its query.
    std::string url;
    // The text after the first "#", and the one between "?" and "#", as written (not decoded).
    std::string fragment;
    bool hasFragment = false;
    std::string query;
    bool hasQuery = false;
    std::string problem;
};

// `reference` (UTF-8) as seen from a file in `folder`, a "/"-separated path (made absolute
// against the working folder when relative; it is a path, not a URL, and is not decoded).
// As browsers do: white space and control characters around the reference and tabs and line
// breaks inside it are ignored; "\" separates segments as "/" does; "%2e" is a dot in "." and
// ".."; the query names no other file. A Windows drive ("C:\..."), an escaped "/" or NUL, and
// a path that is no UTF-8 once decoded are Unusable. "//host/path" is a remote reference on the
// web (see ResolvedReference::url); "//localhost/path" and "///path" name a file here.
ResolvedReference resolveReference(std::string_view reference, std::string_view folder);

}  // namespace platform

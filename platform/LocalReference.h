#pragma once
// What a relative URL found in a file names: another place on the net, the same document, or a
// local file, by its absolute path.
#include <string>

namespace platform {

struct LocalReference {
    enum class Kind {
        Remote,        // a scheme ("http:", "mailto:", "data:" ...) or a network path ("//host/...")
        SameDocument,  // no path: "", "#part", "?query"
        File,          // a path, relative to the referring file's folder or absolute
    };
    Kind kind = Kind::Remote;
    // For a file: the path percent-decoded, joined to the folder and made absolute with "." and
    // ".." resolved.
    std::u16string path;
    // The text after "#", as written; empty when there is none.
    std::u16string fragment;
    bool hasFragment = false;
};

// The reference (white space around it ignored) as seen from a file in `folder`.
LocalReference resolveLocalReference(const std::u16string& reference, const std::u16string& folder);

}  // namespace platform

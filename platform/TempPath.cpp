#include "platform/TempPath.h"

#include <cstdlib>
#include <random>

#include "platform/Strings.h"

namespace platform {

std::u16string userTempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir) ? dir : "/tmp";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return fromUtf8(path);
}

std::u16string uniqueTempPath(const std::u16string& pattern) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string name = pattern;
    for (auto& c : name)
        if (c == u'%') c = digits[generator() & 0xF];
    return userTempDirectory() + u"/" + name;
}

std::u16string tempFilePath() { return uniqueTempPath(u"epubConverter_%%%%%%%%.tmp"); }

}  // namespace platform

// Shared test fixtures: the private temporary directory per test, and small file helpers.
#include "TestSupport.h"

#include <algorithm>
#include <cctype>
#include <boost/filesystem.hpp>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <memory>
#include <ctime>
#include <fstream>
#include <pthread.h>
#include <random>
#include <semaphore.h>
#include <sstream>

#include "platform/SemaphoreFile.h"
#include "platform/Strings.h"

namespace fs = boost::filesystem;

namespace testsupport {

void PrivateTempTest::SetUp() {
    const char* old = std::getenv("TMPDIR");
    hadTmpdir_ = old != nullptr;
    if (old) savedTmpdir_ = old;
    fs::path base = fs::temp_directory_path() / fs::unique_path("epubtest-%%%%-%%%%-%%%%");
    root_ = base.string();
    fs::create_directories(base / "tmp");
    fs::create_directories(base / "work");
    setenv("TMPDIR", tempDir().c_str(), 1);
    shmAtStart_ = listShm();
}

void PrivateTempTest::TearDown() {
    if (hadTmpdir_)
        setenv("TMPDIR", savedTmpdir_.c_str(), 1);
    else
        unsetenv("TMPDIR");
    boost::system::error_code ec;
    fs::permissions(root_, fs::owner_all, ec);
    fs::remove_all(root_, ec);
}

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
    const char* old = std::getenv(name_.c_str());
    hadValue_ = old != nullptr;
    if (old) saved_ = old;
    put(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { put(name_, hadValue_ ? saved_.c_str() : nullptr); }

void ScopedEnvironment::put(const std::string& name, const char* value) {
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
    tzset();
}

std::vector<std::string> PrivateTempTest::tempEntries() const {
    std::vector<std::string> out;
    fs::path base(tempDir());
    for (fs::recursive_directory_iterator it(base), end; it != end; ++it)
        out.push_back(fs::relative(it->path(), base).string());
    return out;
}

std::vector<std::string> PrivateTempTest::newShmEntries() const {
    std::vector<std::string> out;
    for (const auto& name : listShm())
        if (!shmAtStart_.count(name)) out.push_back(name);
    return out;
}

std::vector<std::string> archivesBeingWritten(const std::string& folder) {
    std::vector<std::string> found;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::unique_ptr<DIR, int (*)(DIR*)> inside(::opendir((folder + "/" + name).c_str()), &::closedir);
        if (!inside) continue;
        while (const dirent* file = ::readdir(inside.get()))
            if (std::string(file->d_name).rfind(kArchiveBeingWritten, 0) == 0) found.push_back(name + "/" + file->d_name);
    }
    return found;
}

int semaphoreCount(const std::string& name) {
    sem_t* sem = ::sem_open(("/" + name).c_str(), 0);
    if (sem == SEM_FAILED) return -1;
    int value = -1;
    ::sem_getvalue(sem, &value);
    ::sem_close(sem);
    return value;
}

bool plantForeignSemaphore(const std::string& name, unsigned count) {
    const passwd* nobody = ::getpwnam("nobody");
    const std::string path = platform::SemaphoreFile::path(name);
    return nobody && platform::SemaphoreFile::create(name, count) == platform::SemaphoreCreation::Created &&
           ::chmod(path.c_str(), 0666) == 0 && ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
}

std::string namedContent(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    std::string extension = dot == std::string::npos ? "" : fileName.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "jpg" || extension == "jpeg") return kJpegStart + fileName;
    if (extension == "png") return "\x89PNG\r\n\x1A\n" + fileName;
    if (extension == "gif") return "GIF89a" + fileName;
    if (extension == "bmp") return "BM" + fileName;
    if (extension == "tif" || extension == "tiff") return std::string("II*\0", 4) + fileName;
    if (extension == "svg") return "<svg xmlns=\"http://www.w3.org/2000/svg\"><!-- " + fileName + " --></svg>";
    return fileName;
}

void writeNoiseFile(const std::string& path, std::size_t bytes, std::uint64_t seed) {
    std::string noise(bytes, '\0');
    std::mt19937_64 generator(seed);
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        const std::uint64_t value = generator();
        std::memcpy(&noise[i], &value, 8);
    }
    noise.replace(0, std::min(bytes, kJpegStart.size()), kJpegStart.substr(0, bytes));
    writeFile(path, noise);
}

std::set<std::string> listShm() {
    std::set<std::string> names;
    boost::system::error_code ec;
    for (fs::directory_iterator it("/dev/shm", ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool exists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    boost::system::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void runOnSmallThread(std::size_t stackSize, const std::function<void()>& body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

std::string utf16(const std::string& utf8, bool bigEndian) {
    std::string out;
    for (char16_t unit : platform::fromUtf8(utf8)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

std::string base64(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned int group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

}  // namespace testsupport

#pragma once
// The object behind one ePubExporter script value. Every operation catches everything and
// returns 0 (success), -1 (failure, already reported) or, for Close only, 1 (cancelled).
#include <memory>
#include <string>

namespace epub { class epubBook; }

class ExportJob {
public:
    ExportJob() = default;
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    int Open(const std::string& path);
    int InsertImage(const std::string& path, const std::string& title);
    int SetMetadata(const std::string& key, const std::string& value);
    int Close();

private:
    std::string targetPath;
    std::shared_ptr<epub::epubBook> book;
};

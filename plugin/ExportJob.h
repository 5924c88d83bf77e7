#pragma once
// The object behind one ePubExporter script value. Every operation catches everything and
// answers with its outcome; failures are reported before it returns.
#include <memory>
#include <string>

namespace epub { class epubBook; }

// Cancelled is the answer of Close only.
enum class JobOutcome { Done, Failed, Cancelled };

class ExportJob {
public:
    ExportJob() = default;
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    JobOutcome Open(const std::string& path);
    JobOutcome InsertImage(const std::string& path, const std::string& title);
    JobOutcome SetMetadata(const std::string& key, const std::string& value);
    JobOutcome Close();

private:
    std::string targetPath;
    std::shared_ptr<epub::epubBook> book;
};

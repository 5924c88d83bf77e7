#pragma once
// The OPF 2.0 package document: metadata, manifest and spine.
#include <boost/unordered_map.hpp>
#include <memory>
#include <string>

#include "book/epubBook.h"
#include "package/xmlpart.h"

namespace epub {

class epubOPFmaker : public xmlpart<epubBook> {
public:
    epubOPFmaker(std::shared_ptr<epubBook> book, const std::u16string& path);
    void make() override;

private:
    boost::unordered_map<std::u16string, std::u16string> mediaTypes_;
};

}  // namespace epub

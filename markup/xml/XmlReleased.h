#pragma once
// Ownership of the XML library's objects, which are given back through their own release().
#include <memory>

namespace epub {

template <typename T>
struct XmlReleaser {
    void operator()(T* object) const {
        if (object) object->release();
    }
};

template <typename T>
using XmlReleased = std::unique_ptr<T, XmlReleaser<T>>;

}  // namespace epub

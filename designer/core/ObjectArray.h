/*
 * Holds each item in its own heap block and keeps only pointers in the vector, so growing or
 * shifting the vector moves pointers, not items. Copying an array copies every item.
 */
#pragma once
// Owning array of item records: Add stores a heap copy, RemoveAt/Empty destroy.
// Element addresses stay valid until the element is removed (look-ups hand them out).
#include <memory>
#include <vector>
#include <wx/debug.h>
#include <wx/string.h>

template <class T>
class ObjectArray {
public:
    explicit ObjectArray(const char* name) : name_(name) {}
    ObjectArray(const ObjectArray& other) : name_(other.name_) { CopyFrom(other); }
    ObjectArray& operator=(const ObjectArray& other)
    {
        // Without this test, self-assignment would clear the items before copying them.
        if (this != &other) {
            items_.clear();
            CopyFrom(other);
        }
        return *this;
    }

    void Add(const T& item, size_t copies = 1)
    {
        for (size_t i = 0; i < copies; ++i)
            items_.push_back(std::make_unique<T>(item));
    }
    void Insert(const T& item, size_t index)
    {
        // An index equal to the count is allowed and appends.
        if (index > items_.size()) {
            wxFAIL_MSG(wxString::Format("bad index in %s::Insert()", name_));
            return;
        }
        items_.insert(items_.begin() + index, std::make_unique<T>(item));
    }
    void RemoveAt(size_t index)
    {
        // A bad index raises a debug assertion and leaves the array unchanged.
        if (index >= items_.size()) {
            wxFAIL_MSG(wxString::Format("bad index in %s::RemoveAt()", name_));
            return;
        }
        items_.erase(items_.begin() + index);
    }
    void Empty() { items_.clear(); }
    void Clear() { items_.clear(); }

    size_t GetCount() const { return items_.size(); }
    size_t size() const { return items_.size(); }
    bool IsEmpty() const { return items_.empty(); }
    // No range check here, and a const array still hands out modifiable items.
    T& Item(size_t index) const { return *items_[index]; }
    T& operator[](size_t index) const { return *items_[index]; }
    // The array must not be empty.
    T& Last() const { return *items_.back(); }

private:
    void CopyFrom(const ObjectArray& other)
    {
        for (const auto& p : other.items_)
            items_.push_back(std::make_unique<T>(*p));
    }
    // Only the pointer is kept, so the text must outlive the array; assignment leaves it
    // unchanged.
    const char* name_;
    std::vector<std::unique_ptr<T>> items_;
};

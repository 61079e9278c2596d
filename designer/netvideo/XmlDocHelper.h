#pragma once
// A small document object over libxml2 for the discovery responder: a probe parsed from
// memory with its elements found by local name, and the answer template whose element
// contents are replaced by XPath before it is saved and sent.
#include <string>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xpath.h>

class XmlDocHelper {
public:
    struct Element {
        std::string localName;
        std::string prefix;   // empty when the element has none
        int depth = 0;
        std::string content;  // its text, entities replaced, trimmed of white space
    };

    XmlDocHelper() = default;
    ~XmlDocHelper();
    XmlDocHelper(const XmlDocHelper&) = delete;
    XmlDocHelper& operator=(const XmlDocHelper&) = delete;

    // Parses the text from memory without network access or entity loading; a text with a
    // document type declaration is refused.
    bool LoadText(const std::string& text);
    bool LoadFile(const std::string& path);
    // Every element of that local name (any namespace, any depth) in document order.
    const std::vector<Element>& FindElements(const std::string& localName);
    // Replaces the content of every element the expression selects with the value as text;
    // returns how many were changed.
    int SetContents(const std::string& xpath, const std::string& value);
    bool Save(const std::string& path) const;
    std::string Text() const;   // UTF-8

private:
    void Release();
    void Walk(xmlNodePtr node, const std::string& localName);

    std::string source_;
    int depth_ = 0;
    std::vector<Element> found_;
    xmlDocPtr doc_ = nullptr;
    xmlXPathContextPtr xpath_ = nullptr;
};

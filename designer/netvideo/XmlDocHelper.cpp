/*
 * Wraps a libxml2 document for reading by local name and writing by XPath. A load replaces what
 * was held before. FindElements collects matches from the tree, while SetContents edits the tree
 * in place through the XPath context made by the load, and Text and Save write out the edited
 * tree. With no document loaded the methods give an empty, zero or false result.
 */
#include "XmlDocHelper.h"

#include <libxml/parser.h>

namespace {

// The last two options keep libxml2 from printing messages about malformed input; a failed parse
// shows as a null document.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

std::string Trimmed(const std::string& s)
{
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

XmlDocHelper::~XmlDocHelper() { Release(); }

void XmlDocHelper::Release()
{
    // The context refers to the document, so it goes first; the null pointers make a repeated call
    // harmless.
    if (xpath_) xmlXPathFreeContext(xpath_);
    if (doc_) xmlFreeDoc(doc_);
    xpath_ = nullptr;
    doc_ = nullptr;
    found_.clear();
}

bool XmlDocHelper::LoadText(const std::string& text)
{
    Release();
    source_ = text;
    doc_ = xmlReadMemory(text.data(), static_cast<int>(text.size()), "probe.xml", nullptr, kParseOptions);
    if (doc_ && (doc_->intSubset || doc_->extSubset)) Release();   // no DTDs from the network
    if (doc_) xpath_ = xmlXPathNewContext(doc_);
    return doc_ && xpath_;
}

bool XmlDocHelper::LoadFile(const std::string& path)
{
    Release();
    doc_ = xmlReadFile(path.c_str(), nullptr, kParseOptions);
    if (doc_) xpath_ = xmlXPathNewContext(doc_);
    return doc_ && xpath_;
}

// The reference is to found_, which the next search or load overwrites.
const std::vector<XmlDocHelper::Element>& XmlDocHelper::FindElements(const std::string& localName)
{
    found_.clear();
    depth_ = 0;
    if (doc_) Walk(xmlDocGetRootElement(doc_), localName);
    return found_;
}

void XmlDocHelper::Walk(xmlNodePtr node, const std::string& localName)
{
    // Siblings are taken by the loop and children by recursion, so the stack grows with the
    // nesting only. A matching element is searched inside as well.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (localName == reinterpret_cast<const char*>(node->name)) {
            Element e;
            e.localName = localName;
            if (node->ns && node->ns->prefix) e.prefix = reinterpret_cast<const char*>(node->ns->prefix);
            e.depth = depth_;
            // Includes the text of all descendants; the string is allocated by libxml2 and has to
            // be freed here.
            xmlChar* content = xmlNodeGetContent(node);
            if (content) e.content = Trimmed(reinterpret_cast<const char*>(content));
            xmlFree(content);
            found_.push_back(e);
        }
        ++depth_;
        Walk(node->children, localName);
        --depth_;
    }
}

int XmlDocHelper::SetContents(const std::string& xpath, const std::string& value)
{
    if (!xpath_) return 0;
    // No namespace prefixes are registered, so expressions have to match with local-name(). An
    // invalid expression gives null, and the count stays 0.
    xmlXPathObjectPtr o = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), xpath_);
    int changed = 0;
    if (o && o->nodesetval) {
        for (int i = 0; i < o->nodesetval->nodeNr; ++i) {
            xmlNodePtr n = o->nodesetval->nodeTab[i];
            if (n->type != XML_ELEMENT_NODE) continue;
            // Cleared, then added as text: setting content would parse "&" as a reference.
            xmlNodeSetContent(n, nullptr);
            xmlNodeAddContent(n, reinterpret_cast<const xmlChar*>(value.c_str()));
            ++changed;
        }
    }
    xmlXPathFreeObject(o);
    return changed;
}

bool XmlDocHelper::Save(const std::string& path) const
{
    return doc_ && xmlSaveFileEnc(path.c_str(), doc_, "UTF-8") >= 0;
}

std::string XmlDocHelper::Text() const
{
    if (!doc_) return "";
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc_, &mem, &size, "UTF-8");
    // The buffer is copied into the string before it is freed.
    std::string out = mem ? std::string(reinterpret_cast<const char*>(mem), static_cast<size_t>(size)) : "";
    xmlFree(mem);
    return out;
}

/*
 * Builds the default-associations document as one string in a single pass over the catalogue,
 * where the chosen form changes only an attribute on the root and one on each entry, never which
 * extensions are listed.
 */
#include "status/defaults_xml.h"

#include "base/utf.h"
#include "registry/registry_types.h"

namespace lumaret {

namespace {

constexpr const char* kApplicationName = "Windows Photo Viewer";

// Attribute text: the catalogue's texts are plain ASCII, but the five
// characters XML gives a meaning are escaped all the same.
std::string Attribute(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Each source character is looked at once and the result goes to a separate string, so the
        // ampersand an escape brings in is never escaped again.
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string DefaultAssociationsXml(FileTypeGroupSet types, DefaultsXmlForm form) {
    const bool suggested = form == DefaultsXmlForm::Suggested;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    xml += suggested ? "<DefaultAssociations Version=\"1\">\r\n" : "<DefaultAssociations>\r\n";
    for (const ExtensionRow& row : ExtensionRows()) {
        if (!types.Has(row.group))
            continue;
        const RegText progId = CapabilityProgIdOf(row.extension);
        if (progId.empty())
            continue;
        // For .jpg the entry pairs Identifier .jpg with ProgId PhotoViewer.FileAssoc.Jpeg; both
        // are turned from registry text into UTF-8 first, because Attribute works on bytes.
        xml += "  <Association Identifier=\"" + Attribute(ToUtf8(row.extension)) + "\" ProgId=\"" +
               Attribute(ToUtf8(progId)) + "\" ApplicationName=\"" + Attribute(kApplicationName) + "\"" +
               (suggested ? " Suggested=\"true\"" : "") + " />\r\n";
    }
    xml += "</DefaultAssociations>\r\n";
    return xml;
}

}  // namespace lumaret

// A JSON reader just large enough to read lumaret-cli's status back as a
// script would; strict about what a JSON document may hold.
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "base/utf.h"

namespace lumaret::test {

// Turns JSON text into a tree of Json nodes that a test can look into by field name. JsonReader
// walks the text once by recursive descent: Read calls Value, which picks the form from the first
// character and calls itself for the members of objects and arrays. These steps share one
// position, which moves forward past what was accepted. A node's kind tells which of its other
// members carries the value, and after a failed Read the tree may be partly filled.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::u16string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // A name that is absent, or a node that is no object, gives a shared Null node, so lookups can
    // be chained without checks. An absent field therefore looks the same as one that holds null.
    const Json& operator[](const std::string& name) const {
        static const Json missing;
        const auto found = fields.find(name);
        return found == fields.end() ? missing : found->second;
    }
};

class JsonReader {
public:
    // Keeps a reference, not a copy, so the string must outlive the reader.
    explicit JsonReader(const std::string& text) : s_(text) {}

    // False when the text is not one complete JSON value.
    bool Read(Json* out) {
        if (!Value(out))
            return false;
        // Blanks may follow the value but nothing else: for "1 2" the position stops at 2 of 3,
        // and Read gives false.
        Space();
        return pos_ == s_.size();
    }

private:
    void Space() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }
    // Moves the position only on a full match, so Value can try the next word at the same place.
    bool Literal(const char* word) {
        const std::string w(word);
        if (s_.compare(pos_, w.size(), w) != 0)
            return false;
        pos_ += w.size();
        return true;
    }
    bool String(std::u16string* out) {
        if (s_[pos_] != '"')
            return false;
        ++pos_;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            const unsigned char c = static_cast<unsigned char>(s_[pos_++]);
            if (c < 0x20)
                return false;  // control characters must be escaped
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (pos_ >= s_.size())
                return false;
            const char e = s_[pos_++];
            if (e == 'u') {
                if (pos_ + 4 > s_.size())
                    return false;
                out->push_back(static_cast<char16_t>(std::stoul(s_.substr(pos_, 4), nullptr, 16)));
                pos_ += 4;
            } else if (e == '"' || e == '\\' || e == '/') {
                out->push_back(static_cast<char16_t>(e));
            } else if (e == 'n' || e == 'r' || e == 't' || e == 'b' || e == 'f') {
                out->push_back(e == 'n' ? u'\n' : e == 'r' ? u'\r' : e == 't' ? u'\t' : e == 'b' ? u'\b' : u'\f');
            } else {
                return false;
            }
        }
        if (pos_ >= s_.size())
            return false;
        ++pos_;
        return true;
    }
    bool Value(Json* out) {
        Space();
        if (pos_ >= s_.size())
            return false;
        const char c = s_[pos_];
        if (c == '"') {
            out->kind = Json::Kind::String;
            return String(&out->text);
        }
        if (c == '{') {
            out->kind = Json::Kind::Object;
            ++pos_;
            Space();
            // The empty object is taken here because the loop below demands a name, which also
            // refuses a comma right before the closing brace.
            if (pos_ < s_.size() && s_[pos_] == '}')
                return ++pos_, true;
            for (;;) {
                Space();
                std::u16string name;
                if (pos_ >= s_.size() || !String(&name))
                    return false;
                Space();
                if (pos_ >= s_.size() || s_[pos_++] != ':')
                    return false;
                Json value;
                if (!Value(&value))
                    return false;
                // When a name occurs twice, the later value replaces the earlier one.
                out->fields[ToUtf8(name)] = value;
                Space();
                if (pos_ >= s_.size())
                    return false;
                if (s_[pos_] == '}')
                    return ++pos_, true;
                if (s_[pos_++] != ',')
                    return false;
            }
        }
        if (c == '[') {
            out->kind = Json::Kind::Array;
            ++pos_;
            Space();
            if (pos_ < s_.size() && s_[pos_] == ']')
                return ++pos_, true;
            for (;;) {
                Json item;
                if (!Value(&item))
                    return false;
                out->items.push_back(item);
                Space();
                if (pos_ >= s_.size())
                    return false;
                if (s_[pos_] == ']')
                    return ++pos_, true;
                if (s_[pos_++] != ',')
                    return false;
            }
        }
        if (Literal("true") || Literal("false")) {
            out->kind = Json::Kind::Bool;
            // Both words end in 'e'; the letter before it is 'u' in true and 's' in false.
            out->boolean = s_[pos_ - 1] == 'e' && s_[pos_ - 2] == 'u';
            return true;
        }
        // The kind stays as it was, so this relies on the caller passing a fresh node, whose kind
        // is Null.
        if (Literal("null"))
            return true;
        std::size_t used = 0;
        out->kind = Json::Kind::Number;
        out->number = std::stod(s_.substr(pos_), &used);
        // The count is relative to the substring that starts at the position, so it is added, not
        // assigned.
        pos_ += used;
        return used > 0;
    }

    const std::string& s_;
    std::size_t pos_ = 0;
};

}  // namespace lumaret::test

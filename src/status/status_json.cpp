/*
 * Joins the status, the user's choices, the policy and the registered application into one line of
 * JSON. Field puts a name in front of a value that must already be valid JSON, and escapes
 * neither. Names and paths that come from outside therefore go through JsonString first, which
 * keeps a quote or control character from ending a string early. StatusJson walks the extensions
 * of the status and looks up each one's choice by name, so the order of the choices does not
 * matter.
 */
#include "status/status_json.h"

#include <cstdio>

#include "association/file_type_names.h"
#include "base/ascii_case.h"

namespace lumaret {

namespace {

// An entry's state as the status lines name it; null where the extension
// has no such entry.
std::string EntryText(const EntryStatus& entry) {
    switch (entry.state) {
        case EntryState::InPlace:
            return "\"in place\"";
        case EntryState::Missing:
            return "\"missing\"";
        case EntryState::Unreadable:
            return "\"unreadable\"";
        case EntryState::NotApplicable:
            return "null";
    }
    return "null";
}

// Returns the bare word; unlike EntryText it adds no quotes, so ChoiceJson puts them around it.
std::string ChoiceText(ChoiceState state) {
    switch (state) {
        case ChoiceState::Viewer:
            return "viewer";
        case ChoiceState::OtherProgram:
            return "other";
        case ChoiceState::NotChosen:
            return "none";
        case ChoiceState::Unreadable:
            return "unreadable";
    }
    return "none";
}

std::string Bool(bool value) {
    return value ? "true" : "false";
}

std::string Field(const char* name, const std::string& json) {
    return std::string("\"") + name + "\":" + json;
}

// The pointer leads into choices and is good only while that vector is unchanged; null means it
// holds no choice for the extension.
const ExtensionChoice* ChoiceOf(const std::vector<ExtensionChoice>& choices, const RegText& extension) {
    for (const ExtensionChoice& choice : choices) {
        if (choice.extension == extension)
            return &choice;
    }
    return nullptr;
}

std::string ChoiceJson(const ExtensionChoice* choice) {
    if (!choice)
        return "null";
    // An extension without a choice has null for the whole object, while a choice that is not made
    // or could not be read keeps its state and has only progId null.
    const bool named = choice->state == ChoiceState::Viewer || choice->state == ChoiceState::OtherProgram;
    return "{" + Field("state", "\"" + ChoiceText(choice->state) + "\"") + "," +
           Field("progId", named ? JsonString(choice->progId) : "null") + "}";
}

std::string PolicyJson(const DefaultAssociationsPolicy& policy) {
    std::string state = "notSet";
    if (policy.state == DefaultAssociationsPolicy::State::Set)
        state = "set";
    else if (policy.state == DefaultAssociationsPolicy::State::Unreadable)
        state = "unreadable";
    // The file is null both for a policy that is not set and for one that could not be read; state
    // tells them apart.
    const bool set = policy.state == DefaultAssociationsPolicy::State::Set;
    return "{" + Field("state", "\"" + state + "\"") + "," + Field("file", set ? JsonString(policy.file) : "null") +
           "}";
}

// {"state":"registered","name":"Windows Photo Viewer"}; the name is null
// unless registered.
std::string RegistrationJson(const RegisteredApplication& registration) {
    std::string state = "missing";
    if (registration.state == RegisteredApplication::State::Registered)
        state = "registered";
    else if (registration.state == RegisteredApplication::State::Unreadable)
        state = "unreadable";
    const bool named = registration.state == RegisteredApplication::State::Registered;
    return "{" + Field("state", "\"" + state + "\"") + "," +
           Field("name", named ? JsonString(registration.name) : "null") + "}";
}

}  // namespace

std::string JsonString(const std::u16string& text) {
    std::string out = "\"";
    for (const char16_t unit : text) {
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            // A unit is at most FFFF, so an escape takes 6 characters and the terminating null, 7
            // of the 8.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out + "\"";
}

std::string StatusJson(const AssociationStatus& status,
                       const std::vector<ExtensionChoice>& choices,
                       const DefaultAssociationsPolicy& policy,
                       const RegisteredApplication& registration,
                       const std::optional<std::u16string>& undoFile) {
    std::string extensions;
    for (const ExtensionStatus& entry : status.extensions) {
        // The comma goes before every object but the first; a status without extensions leaves an
        // empty array.
        if (!extensions.empty())
            extensions += ",";
        // Only the state of an entry is written; the system's reason for an unreadable one is left
        // to the text report.
        extensions += "{" + Field("extension", JsonString(entry.extension)) + "," +
                      Field("type", JsonString(AsciiLower(FileTypeGroupName(entry.group)))) + "," +
                      Field("progIdKey", EntryText(entry.progIdKey)) + "," +
                      Field("classValue", EntryText(entry.classValue)) + "," +
                      Field("openWithValue", EntryText(entry.openWithValue)) + "," +
                      Field("machineOpenWithValue", EntryText(entry.machineOpenWithValue)) + "," +
                      Field("capabilityEntry", EntryText(entry.capabilityEntry)) + "," +
                      Field("default", ChoiceJson(ChoiceOf(choices, entry.extension))) + "}";
    }
    const std::string scope = status.scope == UserScope::AllUsers ? "\"machine\"" : "\"user\"";
    // The counts and inPlace follow the same rules as the verdict line. Per-user copies, which the
    // verdict does not count, have no field here. viewerIsDefault is judged over the whole of
    // choices, not only over the extensions listed.
    return "{" + Field("scope", scope) + "," + Field("inPlace", Bool(status.AllInPlace())) + "," +
           Field("required", std::to_string(status.RequiredCount())) + "," +
           Field("missing", std::to_string(status.MissingCount())) + "," +
           Field("unreadable", std::to_string(status.UnreadableCount())) + "," +
           Field("viewerIsDefault", Bool(ViewerIsDefaultForAll(choices))) + "," +
           Field("extensions", "[" + extensions + "]") + "," + Field("policy", PolicyJson(policy)) + "," +
           Field("registeredApplication", RegistrationJson(registration)) + "," +
           Field("undoFile", undoFile ? JsonString(*undoFile) : "null") + "}";
}

}  // namespace lumaret

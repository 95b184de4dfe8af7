// Whether pictures really open in the viewer: the user's chosen default per
// extension, the default-associations policy, the JSON status for scripts and
// the default-associations file for IT departments, each read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "association/restore.h"
#include "base/utf.h"
#include "cli/cli_app.h"
#include "json_reader.h"
#include "registry/registry.h"
#include "status/default_choice.h"
#include "status/defaults_xml.h"
#include "status/status_json.h"
#include "support/memory_backend.h"
#include "unit/fake_system_port.h"

namespace lumaret {
namespace {

using test::Json;
using test::JsonReader;

// Ends in a backslash so that an extension can follow directly. It has no leading one: Choose adds
// that for the Registry class, while the backend's FailOpen takes the path without it.
constexpr const char16_t* kFileExts = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// Stores a chosen default the way the tests need it, under the current user. The value is passed
// raw so that a test can also store one that is not text. A failed open ends only this helper, and
// the calling test goes on with the failure recorded.
void Choose(MemoryRegistryBackend& backend,
            const RegText& extension,
            const RegText& choiceKey,
            const RegValue& progId) {
    Registry reg(backend, RootKey::CurrentUser, kKeyAllAccess);
    ASSERT_TRUE(
        reg.OpenRegistryKey(u"\\" + RegText(kFileExts) + extension + u"\\" + choiceKey, CreateMode::CreateMissing));
    reg.WriteRawValue(u"ProgId", progId);
}

RegValue Text(const RegText& text) {
    return RegValue{ValueType::Sz, TextValueBytes(text)};
}

FileTypeGroupSet Only(FileTypeGroup group) {
    return FileTypeGroupSet::None().Set(group);
}

// Reports text that does not parse without stopping the test, since a fatal assertion cannot be
// used in a function that returns a value. The caller then works on whatever was read up to there.
Json ParseJson(const std::string& text) {
    Json json;
    EXPECT_TRUE(JsonReader(text).Read(&json)) << text;
    return json;
}

// The Association elements of a default-associations file, attribute by
// attribute, and the root's attributes; a small reader for our own output.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// Takes what lies between each "<" and the next ">" and drops declarations and closing tags, so
// the root comes first and its children follow in file order. It relies on attribute values
// without a raw ">" or quote, and entities are left undecoded.
std::vector<XmlElement> XmlElements(const std::string& xml) {
    std::vector<XmlElement> elements;
    std::size_t pos = 0;
    while ((pos = xml.find('<', pos)) != std::string::npos) {
        const std::size_t end = xml.find('>', pos);
        if (end == std::string::npos)
            break;
        std::string tag = xml.substr(pos + 1, end - pos - 1);
        pos = end + 1;
        if (tag.empty() || tag[0] == '?' || tag[0] == '/')
            continue;
        XmlElement element;
        // The name ends at the first blank or slash, so a self-closing tag does not carry the
        // slash in its name. Without either the whole tag is the name and the attribute loop does
        // not run.
        std::size_t i = tag.find_first_of(" /");
        element.name = tag.substr(0, i);
        while (i != std::string::npos && i < tag.size()) {
            // For the tag Association Identifier=".png" the search starts at 11 and finds the
            // equals sign at 22. The last blank before it puts the name at 12 to 21, and the
            // closing quote at 28 gives the value .png. The next search starts behind that quote.
            const std::size_t eq = tag.find("=\"", i);
            if (eq == std::string::npos)
                break;
            const std::size_t nameStart = tag.find_last_of(' ', eq) + 1;
            const std::size_t close = tag.find('"', eq + 2);
            element.attributes[tag.substr(nameStart, eq - nameStart)] = tag.substr(eq + 2, close - eq - 2);
            i = close + 1;
        }
        elements.push_back(element);
    }
    return elements;
}

TEST(DefaultChoiceTest, TheNewerChoiceDecidesAndEveryStateIsTold) {
    MemoryRegistryBackend backend;
    Choose(backend, u".jpg", u"UserChoice", Text(u"PhotoViewer.FileAssoc.Jpeg"));
    // UserChoiceLatest is read before UserChoice.
    Choose(backend, u".jpeg", u"UserChoice", Text(u"PhotoViewer.FileAssoc.Jpeg"));
    Choose(backend, u".jpeg", u"UserChoiceLatest", Text(u"OtherViewer.jpeg"));
    // A choice of the viewer's DLL itself counts as the viewer, although it is no ProgID of the
    // FileAssoc kind.
    Choose(backend, u".jpe", u"UserChoiceLatest", Text(u"Applications\\photoviewer.dll"));
    // Not text: not a choice Windows would take.
    Choose(backend, u".jfif", u"UserChoice", RegValue{ValueType::Dword, {1, 0, 0, 0}});
    // A ProgID the viewer has for another type counts as well: what matters is which program opens
    // the file, not which of its ProgIDs does.
    Choose(backend, u".png", u"UserChoice", Text(u"PhotoViewer.FileAssoc.Tiff"));
    Choose(backend, u".gif", u"UserChoice", Text(u"PhotoViewer.FileAssoc.Gif"));
    // The value is stored first and made unreachable afterwards, so .gif has a choice that cannot
    // be read. This has to be told apart from no choice at all.
    backend.FailOpen(RootKey::CurrentUser, RegText(kFileExts) + u".gif\\UserChoice");

    // Three types stand for six extensions, as JPEG alone covers .jpg, .jpeg, .jpe and .jfif. The
    // choices come back in this order.
    const FileTypeGroupSet asked = Only(FileTypeGroup::Jpeg).Set(FileTypeGroup::Png).Set(FileTypeGroup::Gif);
    const std::vector<ExtensionChoice> choices = ReadDefaultChoices(backend, asked, RegistryView::Native);
    struct Expected {
        const char* extension;
        ChoiceState state;
        const char* progId;
    };
    const Expected expected[] = {
        {".jpg", ChoiceState::Viewer, "PhotoViewer.FileAssoc.Jpeg"},
        {".jpeg", ChoiceState::OtherProgram, "OtherViewer.jpeg"},
        {".jpe", ChoiceState::Viewer, "Applications\\photoviewer.dll"},
        {".jfif", ChoiceState::NotChosen, ""},
        {".png", ChoiceState::Viewer, "PhotoViewer.FileAssoc.Tiff"},
        {".gif", ChoiceState::Unreadable, ""},
    };
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(choices.size(), std::size(expected));
    for (std::size_t i = 0; i < choices.size(); ++i) {
        EXPECT_EQ(ToUtf8(choices[i].extension), expected[i].extension);
        EXPECT_EQ(choices[i].state, expected[i].state) << expected[i].extension;
        EXPECT_EQ(ToUtf8(choices[i].progId), expected[i].progId) << expected[i].extension;
    }
    // A type counts only when each of its extensions opens in the viewer. JPEG drops out through
    // .jpeg and .jfif although .jpg and .jpe are fine, GIF is unreadable, and PNG is left as the 1
    // of 3.
    EXPECT_EQ(GroupsOpeningInViewer(choices), Only(FileTypeGroup::Png));
    EXPECT_FALSE(ViewerIsDefaultForAll(choices));
    EXPECT_EQ(ToUtf8(OpenInViewerText(asked, GroupsOpeningInViewer(choices))),
              "1 of 3 ticked types open in the viewer");
    EXPECT_EQ(ToUtf8(OpenInViewerText(FileTypeGroupSet::None(), FileTypeGroupSet::None())), "");

    // One line for each choice in the same order, then the policy as the last line. A policy
    // object nobody has filled reads as not set.
    const std::vector<std::u16string> lines = DefaultChoiceLines(choices, DefaultAssociationsPolicy());
    EXPECT_EQ(ToUtf8(lines[0]), ".jpg default: Windows Photo Viewer (PhotoViewer.FileAssoc.Jpeg)");
    EXPECT_EQ(ToUtf8(lines[1]), ".jpeg default: another program (OtherViewer.jpeg)");
    EXPECT_EQ(ToUtf8(lines[3]), ".jfif default: not chosen");
    EXPECT_EQ(ToUtf8(lines[5]), ".gif default: unreadable");
    EXPECT_EQ(ToUtf8(lines.back()), "Default associations policy: not set");
}

// The comparison is exact. Other case, a blank at the end, an unknown last part and an empty text
// each fail, so a near miss is shown as another program and not taken for the viewer.
TEST(DefaultChoiceTest, OnlyTheViewersOwnProgIdsCountAsTheViewer) {
    for (const char16_t* progId : {u"PhotoViewer.FileAssoc.Bitmap", u"PhotoViewer.FileAssoc.JFIF",
                                   u"PhotoViewer.FileAssoc.Wdp", u"PhotoViewer.FileAssoc.Tiff"})
        EXPECT_TRUE(IsViewerProgId(progId)) << ToUtf8(progId);
    for (const char16_t* progId : {u"photoviewer.fileassoc.jpeg", u"PhotoViewer.FileAssoc.Jpeg ",
                                   u"PhotoViewer.FileAssoc.Other", u"AppX43hnxtbyyps62jhe9sqpdzxn1790zetc", u""})
        EXPECT_FALSE(IsViewerProgId(progId)) << ToUtf8(progId);
}

// Another program (or user) chose the ProgId's text: a control character in
// it is shown as an escape on the console, and as a \u escape in the JSON,
// so it can neither end the line nor forge one nor reach the terminal.
TEST(DefaultChoiceTest, ControlCharactersOfAnotherProgramsProgIdAreEscaped) {
    struct Case {
        RegText progId;
        std::string line;
        std::string json;
    };
    const Case cases[] = {
        {u"Evil\r\nVerdict: in place", "another program (Evil\\r\\nVerdict: in place)",
         "\"Evil\\u000d\\u000aVerdict: in place\""},
        {u"Tab\there", "another program (Tab\\there)", "\"Tab\\u0009here\""},
        {u"\x1b[2JCleared", "another program (\\u001B[2JCleared)", "\"\\u001b[2JCleared\""},
        {u"Next\u2028Line\u0085", "another program (Next\\u2028Line\\u0085)", "\"Next\\u2028Line\\u0085\""},
        {u"Plain.Viewer.1", "another program (Plain.Viewer.1)", "\"Plain.Viewer.1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MemoryRegistryBackend backend;
        Choose(backend, u".png", u"UserChoice", Text(c.progId));
        const std::vector<ExtensionChoice> choices =
            ReadDefaultChoices(backend, Only(FileTypeGroup::Png), RegistryView::Native);
        ASSERT_EQ(choices.size(), 1u);
        // The choice keeps the ProgID as stored, and escaping is left to each output. Escaping it
        // on reading would make the JSON escape it a second time.
        EXPECT_EQ(choices[0].progId, c.progId);
        EXPECT_EQ(ToUtf8(DefaultChoiceLines(choices, DefaultAssociationsPolicy()).front()), ".png default: " + c.line);
        const AssociationStatus status =
            ReadAssociationStatus(backend, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::CurrentUser);
        const std::string json = StatusJson(status, choices, DefaultAssociationsPolicy(), RegisteredApplication());
        EXPECT_NE(json.find("\"progId\":" + c.json), std::string::npos) << json;
        // Holds for the whole document, not just for this value, so the JSON stays on one line
        // whatever the registry contains.
        EXPECT_EQ(json.find_first_of("\r\n\t\x1b"), std::string::npos) << json;
    }
    DefaultAssociationsPolicy policy;
    policy.state = DefaultAssociationsPolicy::State::Set;
    // The path of the policy's file comes from the registry as well. This one tries to add a
    // second line that says the opposite, and it has to stay inside the brackets of the first.
    policy.file = u"C:\\a.xml\r\nDefault associations policy: not set";
    EXPECT_EQ(ToUtf8(DefaultChoiceLines({}, policy).back()),
              "Default associations policy: set (C:\\a.xml\\r\\nDefault associations policy: not set)");
}

TEST(DefaultChoiceTest, ThePolicyNamesItsFile) {
    MemoryRegistryBackend backend;
    // With no policy key at all the state is "not set", which the end of this test sets against a
    // key that is there and cannot be opened.
    EXPECT_EQ(ReadDefaultAssociationsPolicy(backend, RegistryView::Native).state,
              DefaultAssociationsPolicy::State::NotSet);
    Registry reg(backend, RootKey::LocalMachine, kKeyAllAccess);
    ASSERT_TRUE(reg.OpenRegistryKey(u"\\SOFTWARE\\Policies\\Microsoft\\Windows\\System", CreateMode::CreateMissing));
    // An expandable value is accepted, and its text is shown as stored: %SystemRoot% is not
    // replaced.
    reg.WriteRawValue(u"DefaultAssociationsConfiguration",
                      RegValue{ValueType::ExpandSz, TextValueBytes(u"%SystemRoot%\\defaults.xml")});
    const DefaultAssociationsPolicy policy = ReadDefaultAssociationsPolicy(backend, RegistryView::Wide64);
    EXPECT_EQ(policy.state, DefaultAssociationsPolicy::State::Set);
    EXPECT_EQ(ToUtf8(policy.file), "%SystemRoot%\\defaults.xml");
    EXPECT_EQ(ToUtf8(DefaultChoiceLines({}, policy).back()),
              "Default associations policy: set (%SystemRoot%\\defaults.xml)");

    // A failure to open the key must not pass for "not set", as the administrator would then
    // believe that no policy is at work.
    backend.FailOpen(RootKey::LocalMachine, u"SOFTWARE\\Policies\\Microsoft\\Windows\\System");
    EXPECT_EQ(ReadDefaultAssociationsPolicy(backend, RegistryView::Native).state,
              DefaultAssociationsPolicy::State::Unreadable);
}

TEST(DefaultsXmlTest, OneAssociationPerDeclaredExtensionOfTheAskedTypes) {
    struct Case {
        FileTypeGroupSet types;
        std::vector<std::string> identifiers;
    };
    // The second column lists the extensions in the order of the file. The last case has twelve,
    // which is every extension with a capability entry.
    const Case cases[] = {
        {Only(FileTypeGroup::Png), {".png"}},
        // .ico has no capability entry, so Windows would take no default for it.
        {Only(FileTypeGroup::Bmp).Set(FileTypeGroup::Gif), {".bmp", ".dib", ".gif"}},
        {FileTypeGroupSet::All(),
         {".bmp", ".dib", ".jpg", ".jpeg", ".jpe", ".jfif", ".png", ".gif", ".tiff", ".tif", ".wdp", ".jxr"}},
    };
    for (const Case& c : cases) {
        for (DefaultsXmlForm form : {DefaultsXmlForm::Enforced, DefaultsXmlForm::Suggested}) {
            const std::string xml = DefaultAssociationsXml(c.types, form);
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. The declaration has to be the first thing in the file.
            EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
            const std::vector<XmlElement> elements = XmlElements(xml);
            // One more element than there are extensions, because the root is counted too. Fatal,
            // as the loop below indexes by it.
            ASSERT_EQ(elements.size(), c.identifiers.size() + 1);
            EXPECT_EQ(elements[0].name, "DefaultAssociations");
            // The suggested form differs in two places: a Version on the root and Suggested="true"
            // on each association. The enforced form must have neither.
            const bool suggested = form == DefaultsXmlForm::Suggested;
            EXPECT_EQ(elements[0].attributes.count("Version"), suggested ? 1u : 0u);
            for (std::size_t i = 0; i < c.identifiers.size(); ++i) {
                const XmlElement& a = elements[i + 1];
                EXPECT_EQ(a.name, "Association");
                EXPECT_EQ(a.attributes.at("Identifier"), c.identifiers[i]);
                // Exactly the ProgID the restore's capability entry names.
                EXPECT_TRUE(IsViewerProgId(FromUtf8(a.attributes.at("ProgId")))) << a.attributes.at("ProgId");
                EXPECT_EQ(a.attributes.at("ApplicationName"), "Windows Photo Viewer");
                // The count is asked first because at() throws for an attribute that is not there,
                // and the enforced form has none.
                EXPECT_EQ(a.attributes.count("Suggested") ? a.attributes.at("Suggested") : "", suggested ? "true" : "");
            }
        }
    }
    const std::vector<XmlElement> jpeg =
        XmlElements(DefaultAssociationsXml(Only(FileTypeGroup::Jpeg), DefaultsXmlForm::Enforced));
    // The associations follow the order .jpg, .jpeg, .jpe, .jfif behind the root at 0, so index 4
    // is .jfif. It has a ProgID of its own, unlike .jpg at index 1.
    EXPECT_EQ(jpeg[4].attributes.at("ProgId"), "PhotoViewer.FileAssoc.JFIF");
    EXPECT_EQ(jpeg[1].attributes.at("ProgId"), "PhotoViewer.FileAssoc.Jpeg");
}

TEST(StatusJsonTest, NamesThatCouldBreakTheDocumentAreEscaped) {
    // Holds a quote, a backslash, line ends, a control character, half a surrogate pair and a
    // letter outside ASCII. The bracket at the end also stops the last hex escape, which would
    // otherwise go on taking hex digits.
    const std::u16string hostile = u"a\"b\\c\r\n\x01\xD800\x00e9]";
    Json back = ParseJson(JsonString(hostile));
    // Even the lone surrogate has to survive the way out and back, although it has no UTF-8 form.
    EXPECT_EQ(back.text, hostile);
    // Printable ASCII alone is allowed in the output, so it comes through a console or a pipe of
    // whatever code page unchanged.
    for (const char c : JsonString(hostile))
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
}

class CliStatusTest : public ::testing::Test {
protected:
    // Each run starts with a fresh Output, so the lines, the files and the writable switch hold
    // for the latest run only. The fake system and its registry live on, which lets a test restore
    // first and ask for the status afterwards.
    int Run(std::vector<std::u16string> args) {
        output_ = std::make_unique<Output>();
        return RunCli(args, system_.registry, system_, system_, system_, *output_);
    }
    struct Output : CliOutput {
        void Out(const std::u16string& line) override { out.push_back(ToUtf8(line)); }
        void Err(const std::u16string& line) override { err.push_back(ToUtf8(line)); }
        bool WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) override {
            // A refused write gives its reason and stores nothing, so a test can tell that no
            // partial file was left.
            if (!writable) {
                *reason = u"The system cannot find the path specified.";
                return false;
            }
            files[ToUtf8(path)] = std::string(bytes.begin(), bytes.end());
            return true;
        }
        std::vector<std::string> out, err;
        std::map<std::string, std::string> files;
        bool writable = true;
    };

    test::FakeSystem system_;
    std::unique_ptr<Output> output_;
};

TEST_F(CliStatusTest, JsonCarriesTheEntriesTheChoicesAndThePolicy) {
    // A restore of PNG alone also puts the ProgIDs and capability entries of other types in place.
    // That is why .gif further down lacks just the entries of its own extension.
    RestoreAssociations(system_.registry, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers);
    Choose(system_.registry, u".png", u"UserChoice", Text(u"PhotoViewer.FileAssoc.Png"));
    Choose(system_.registry, u".gif", u"UserChoice", Text(u"Other\"Viewer\r\n.gif"));
    // The machine-wide open-with key of .png is there but refuses its value.
    system_.registry.FailQueryValue(RootKey::LocalMachine, u"SOFTWARE\\Classes\\.png\\OpenWithProgids",
                                    u"PhotoViewer.FileAssoc.Tiff");

    // With the scope of the whole machine each extension needs five entries, which makes 10.
    // Missing are the class value and both open-with values of .gif, so 3, and one of .png cannot
    // be read. The six others are in place, and the exit code is 1 because not all of them are.
    ASSERT_EQ(Run({u"status", u"--types", u"png,gif", u"--json"}), 1);
    ASSERT_EQ(output_->out.size(), 1u);
    const Json json = ParseJson(output_->out[0]);
    EXPECT_EQ(json["scope"].text, u"machine");
    EXPECT_FALSE(json["inPlace"].boolean);
    EXPECT_EQ(json["required"].number, 10);
    EXPECT_EQ(json["missing"].number, 3);
    EXPECT_EQ(json["unreadable"].number, 1);
    // The other program chosen for .gif is enough for this, although .png opens in the viewer.
    EXPECT_FALSE(json["viewerIsDefault"].boolean);
    EXPECT_EQ(json["policy"]["state"].text, u"notSet");
    EXPECT_EQ(json["undoFile"].kind, Json::Kind::Null);
    ASSERT_EQ(json["extensions"].items.size(), 2u);
    const Json& png = json["extensions"].items[0];
    EXPECT_EQ(png["extension"].text, u".png");
    EXPECT_EQ(png["type"].text, u"png");
    EXPECT_EQ(png["classValue"].text, u"in place");
    EXPECT_EQ(png["machineOpenWithValue"].text, u"unreadable");
    EXPECT_EQ(png["default"]["state"].text, u"viewer");
    EXPECT_EQ(png["default"]["progId"].text, u"PhotoViewer.FileAssoc.Png");
    const Json& gif = json["extensions"].items[1];
    EXPECT_EQ(gif["capabilityEntry"].text, u"in place");
    EXPECT_EQ(gif["classValue"].text, u"missing");
    EXPECT_EQ(gif["default"]["state"].text, u"other");
    // The reader undoes the escapes, so this is the ProgID as it was stored, with its quote and
    // line end.
    EXPECT_EQ(gif["default"]["progId"].text, u"Other\"Viewer\r\n.gif");
    EXPECT_EQ(json["registeredApplication"]["state"].text, u"registered");
    EXPECT_EQ(json["registeredApplication"]["name"].text, u"Windows Photo Viewer");

    Registry registered(system_.registry, RootKey::LocalMachine);
    ASSERT_TRUE(registered.OpenRegistryKey(u"\\SOFTWARE\\RegisteredApplications", CreateMode::OpenExisting));
    // Takes away only the value that registers the viewer. The state then has to be "missing" and
    // the name null, rather than an empty text.
    ASSERT_TRUE(registered.RemoveValue(u"Windows Photo Viewer"));
    output_ = std::make_unique<Output>();
    ASSERT_EQ(Run({u"status", u"--json"}), 1);
    EXPECT_EQ(ParseJson(output_->out[0])["registeredApplication"]["state"].text, u"missing");
    EXPECT_EQ(ParseJson(output_->out[0])["registeredApplication"]["name"].kind, Json::Kind::Null);
}

// For a person: one line per extension with its entries as columns, the
// legend, what is not per extension, and the verdict last; --verbose keeps
// a line per entry, as scripts and support read it.
TEST_F(CliStatusTest, APersonReadsOneLinePerExtensionAndTheVerdictLast) {
    RestoreAssociations(system_.registry, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers);
    Choose(system_.registry, u".png", u"UserChoice", Text(u"PhotoViewer.FileAssoc.Png"));
    Choose(system_.registry, u".gif", u"UserChoice", Text(u"Other.Viewer"));
    const std::string legend =
        "Legend: yes in place, no missing, unreadable cannot be read (--verbose says why), n/a none for this type, - "
        "not needed for scope user; Default: the program the user chose (viewer, other, or none: no choice yet)";
    const std::string registered =
        "Registered application: Windows Photo Viewer (HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications)";

    // For scope user four entries count for each extension, 8 in all. Of these .gif lacks the
    // class value and the open-with value. Its machine-wide one shows "-", because this scope does
    // not need it.
    EXPECT_EQ(Run({u"status", u"--types", u"png,gif", u"--scope", u"user"}), 1);
    EXPECT_EQ(output_->out,
              (std::vector<std::string>{
                  "Type  ProgID key  Class value  Open-with  Machine open-with  Capability  Default",
                  ".png  yes         yes          yes        yes                yes         viewer",
                  ".gif  yes         no           no         -                  yes         other (Other.Viewer)",
                  legend,
                  "Default associations policy: not set",
                  registered,
                  "Newest undo file: none",
                  "Verdict: not in place (2 of 8 entries missing)",
              }));

    // What cannot be read, and an extension without a capability entry.
    system_.registry.FailQueryValue(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.bmp", u"");
    // The backend still lists the value as stored, but asking for it fails. The per-user class
    // value is looked at even though this run has the default scope of the whole machine.
    system_.registry.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.bmp", u"", Text(u"Paint.Picture"));
    output_ = std::make_unique<Output>();
    EXPECT_EQ(Run({u"status", u"--types", u"bmp"}), 1);
    // A heading, three extensions, the legend and four closing lines.
    ASSERT_EQ(output_->out.size(), 9u);
    EXPECT_EQ(output_->out[1], ".bmp  yes         unreadable   no         no                 yes         none");
    EXPECT_EQ(output_->out[3], ".ico  yes         no           no         no                 n/a         none");
    // .bmp and .dib need five entries each and .ico four, so 14. Missing are two of .bmp, three of
    // .dib and three of .ico, which makes 8. The unreadable class value of .bmp is counted apart
    // from them.
    EXPECT_EQ(output_->out.back(), "Verdict: not in place (8 of 14 entries missing, 1 unreadable)");

    output_ = std::make_unique<Output>();
    // In this form the verdict follows the entries and the defaults come after it. Five entries
    // are listed but the verdict counts four, since the machine-wide open-with value is shown
    // without being needed for scope user.
    EXPECT_EQ(Run({u"status", u"--types", u"png", u"--scope", u"user", u"--verbose"}), 0);
    EXPECT_EQ(output_->out, (std::vector<std::string>{
                                ".png ProgID key (PhotoViewer.FileAssoc.Png): in place",
                                ".png per-user class value: in place",
                                ".png open-with value: in place",
                                ".png machine-wide open-with value: in place",
                                ".png capability entry: in place",
                                "Verdict: in place (4 of 4 entries)",
                                ".png default: Windows Photo Viewer (PhotoViewer.FileAssoc.Png)",
                                "Default associations policy: not set",
                                registered,
                                "Newest undo file: none",
                            }));
    // Both options may be given together. The code is 1 because this run asks for every type and
    // only PNG was restored.
    EXPECT_EQ(Run({u"status", u"--verbose", u"--json"}), 1);
    // Other commands refuse --verbose as a usage error, which has the exit code 2.
    for (const std::vector<std::u16string>& bad :
         {std::vector<std::u16string>{u"restore", u"--verbose"}, {u"undo", u"--verbose"}})
        EXPECT_EQ(Run(bad), 2) << ToUtf8(bad.back());
}

TEST_F(CliStatusTest, RequireDefaultAlsoAsksForTheChosenDefault) {
    RestoreAssociations(system_.registry, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers);
    // Without the option the user's choice does not touch the exit code: the entries are in place,
    // so it is 0 although no default has been chosen.
    EXPECT_EQ(Run({u"status", u"--types", u"png"}), 0);
    EXPECT_NE(std::find(output_->out.begin(), output_->out.end(), "Default associations policy: not set"),
              output_->out.end());
    EXPECT_EQ(Run({u"status", u"--types", u"png", u"--require-default"}), 1);
    Choose(system_.registry, u".png", u"UserChoice", Text(u"PhotoViewer.FileAssoc.Png"));
    EXPECT_EQ(Run({u"status", u"--types", u"png", u"--require-default"}), 0);
    // .gif has neither its entries nor a chosen default, and one such extension is enough to turn
    // the result for all.
    EXPECT_EQ(Run({u"status", u"--types", u"png,gif", u"--require-default"}), 1);
}

TEST_F(CliStatusTest, DefaultsXmlIsWrittenWholeOrReportedAndTouchesNoRegistry) {
    // Writing this file needs no administrator, since it goes to disk and leaves the registry
    // alone. The empty snapshot below confirms it.
    system_.administrator = false;
    EXPECT_EQ(Run({u"export", u"--defaults-xml", u"C:\\deploy\\viewer.xml", u"--types", u"png", u"--suggested"}), 0);
    EXPECT_EQ(output_->files["C:\\deploy\\viewer.xml"],
              DefaultAssociationsXml(Only(FileTypeGroup::Png), DefaultsXmlForm::Suggested));
    EXPECT_EQ(output_->out.back(), "Exported: default associations to C:\\deploy\\viewer.xml");
    EXPECT_TRUE(system_.registry.Snapshot().empty());

    output_->writable = false;
    // Calls RunCli directly, because Run would replace the output and with it the writable switch
    // just turned off.
    const int code = RunCli({u"export", u"--defaults-xml", u"C:\\missing\\viewer.xml"}, system_.registry, system_,
                            system_, system_, *output_);
    // A file that cannot be written has an exit code of its own, apart from the 2 for wrong usage.
    EXPECT_EQ(code, 7);
    EXPECT_EQ(output_->err.back(),
              "lumaret-cli: the default-associations file 'C:\\missing\\viewer.xml' could not be written: The system "
              "cannot find the path specified.");

    // The default-associations file does not go with a command to export, a second file or a
    // scope. --suggested needs that file, --json is not for restore, and status does not write
    // one. Each mix is refused as wrong usage.
    for (const std::vector<std::u16string>& bad :
         {std::vector<std::u16string>{u"export", u"--defaults-xml", u"a.xml", u"restore"},
          {u"export", u"--defaults-xml", u"a.xml", u"--file", u"b.reg"},
          {u"export", u"--file", u"b.reg", u"restore", u"--suggested"},
          {u"export", u"--defaults-xml", u"a.xml", u"--scope", u"user"},
          {u"restore", u"--json"},
          {u"status", u"--defaults-xml", u"a.xml"}})
        EXPECT_EQ(Run(bad), 2) << ToUtf8(bad.back());
}

}  // namespace
}  // namespace lumaret

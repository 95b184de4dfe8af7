// The console companion's argument parser: a table of command lines that
// parse, with what they parse to, and a table of lines that do not, with the
// reason each gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "cli/cli_args.h"

namespace lumaret {
namespace {

using Args = std::vector<std::u16string>;

// Builds the expected set for a row from the groups it lists, so the row spells out its whole
// selection.
FileTypeGroupSet Groups(std::initializer_list<FileTypeGroup> groups) {
    // The start has to be the empty set. A fresh command's types already hold all groups, as the
    // defaults test below shows, and adding to that could never narrow it to png alone.
    FileTypeGroupSet set = FileTypeGroupSet::None();
    for (FileTypeGroup group : groups)
        set.Set(group);
    return set;
}

// Puts each argument in its own brackets, so that boundaries and empty arguments stay visible in a
// failure: restore, --wait and an empty string give "[restore][--wait][]". An empty command line
// gives empty text.
std::string Joined(const Args& args) {
    std::string text;
    for (const std::u16string& arg : args)
        text += "[" + ToUtf8(arg) + "]";
    return text;
}

struct GoodLine {
    // The arguments start at the command itself; no program name comes before it.
    Args args;
    // A whole command, not just the fields the row is about. Whatever a row leaves alone is
    // expected to keep its default, so an option that also changed some other compared field would
    // fail here.
    CliCommand expected;
};

// Sets the verb and leaves the other fields as CliCommand initialises them.
CliCommand Command(CliVerb verb) {
    CliCommand command;
    command.verb = verb;
    return command;
}

// Takes the command by value and returns the changed copy, so the shared restore command below
// stays as it was for the next row. The change is a plain function pointer, which only a lambda
// without captures converts to: a row has to write its values inside the lambda.
CliCommand With(CliCommand command, void (*change)(CliCommand&)) {
    change(command);
    return command;
}

// Runs each row through the parser and compares the result field by field. A field added to
// CliCommand is not covered until the loop at the end gets a line for it.
TEST(CliArgsTest, GoodLinesParseToTheirCommand) {
    // The base for most restore rows. Rows that expect it unchanged show different spellings
    // meeting in one result: bare, upper case, slash or double dash, and also all six types listed
    // in full or the scope given as MACHINE, which equal the defaults.
    const CliCommand restore = Command(CliVerb::Restore);
    const GoodLine lines[] = {
        {{u"restore"}, restore},
        {{u"RESTORE"}, restore},
        {{u"/restore"}, restore},
        {{u"--Restore"}, restore},
        {{u"restore", u"--types", u"png"},
         With(restore, [](CliCommand& c) { c.types = Groups({FileTypeGroup::Png}); })},
        {{u"restore", u"/TYPES:Jpeg,BMP"},
         With(restore,
              [](CliCommand& c) {
                  // One row for three rules: a slash works as the option prefix, a colon separates
                  // the value, and case does not matter in the option name or in the group names.
                  c.types = Groups({FileTypeGroup::Jpeg, FileTypeGroup::Bmp});
              })},
        {{u"restore", u"--types=png, gif,wdp"},
         With(restore,
              [](CliCommand& c) {
                  // The space after the first comma is dropped, so " gif" counts as gif. An item
                  // with nothing in it is an error, as the table of bad lines shows.
                  c.types = Groups({FileTypeGroup::Png, FileTypeGroup::Gif, FileTypeGroup::Wdp});
              })},
        {{u"restore", u"--types", u"jpeg,bmp,png,gif,tiff,wdp"}, restore},
        {{u"restore", u"--scope", u"user"}, With(restore, [](CliCommand& c) { c.scope = UserScope::CurrentUser; })},
        {{u"restore", u"/scope=MACHINE"}, restore},
        {{u"restore", u"--force", u"/Open-Settings"},
         With(restore,
              [](CliCommand& c) {
                  c.force = true;
                  c.openSettings = true;
              })},
        // --wait: the seconds are optional, and the next argument is taken
        // for them only when it is not an option.
        {{u"restore", u"--open-settings", u"--wait"},
         With(restore,
              [](CliCommand& c) {
                  c.openSettings = true;
                  // With no seconds given, the wait is 300. Here --wait is the last argument, so
                  // there is nothing to take as its value.
                  c.waitSeconds = 300;
              })},
        {{u"restore", u"--wait", u"--open-settings", u"--types", u"png"},
         With(restore,
              [](CliCommand& c) {
                  c.openSettings = true;
                  // The argument after --wait is an option, so it is left to be parsed by itself
                  // and the wait stays at 300. The row also fixes that --open-settings may follow
                  // --wait: whether it is present cannot be decided at the moment --wait is read.
                  c.waitSeconds = 300;
                  c.types = Groups({FileTypeGroup::Png});
              })},
        {{u"restore", u"/WAIT", u"60", u"/open-settings"},
         With(restore,
              [](CliCommand& c) {
                  c.openSettings = true;
                  c.waitSeconds = 60;
              })},
        {{u"restore", u"--open-settings", u"--wait:007"},
         With(restore,
              [](CliCommand& c) {
                  c.openSettings = true;
                  // Leading zeros are accepted, so "007" gives 7.
                  c.waitSeconds = 7;
              })},
        {{u"restore", u"--open-settings", u"--wait=2147483647"},
         With(restore,
              [](CliCommand& c) {
                  c.openSettings = true;
                  // The largest value of a signed 32-bit integer still parses. The bad lines
                  // refuse 2147483648, one more, so the two rows hold the limit from both sides.
                  c.waitSeconds = 2147483647;
              })},
        {{u"revert"}, Command(CliVerb::Revert)},
        {{u"/revert", u"--open-settings"},
         With(Command(CliVerb::Revert), [](CliCommand& c) { c.openSettings = true; })},
        {{u"status"}, Command(CliVerb::Status)},
        {{u"Status", u"--types", u"tiff", u"--scope", u"user"},
         With(Command(CliVerb::Status),
              [](CliCommand& c) {
                  c.types = Groups({FileTypeGroup::Tiff});
                  c.scope = UserScope::CurrentUser;
              })},
        {{u"export", u"--file", u"out.reg", u"restore", u"--types", u"png,gif"},
         With(Command(CliVerb::Export),
              [](CliCommand& c) {
                  // The verb stays Export and the command to write out goes into its own field.
                  // That inner command decides whether --types is allowed: export restore takes
                  // it, export revert refuses it.
                  c.exported = CliVerb::Restore;
                  c.file = u"out.reg";
                  c.types = Groups({FileTypeGroup::Png, FileTypeGroup::Gif});
              })},
        // Options before the exported command; the path keeps its case.
        {{u"/EXPORT", u"--scope", u"user", u"--restore", u"/file", u"C:\\Temp\\Viewer.reg"},
         With(Command(CliVerb::Export),
              [](CliCommand& c) {
                  c.exported = CliVerb::Restore;
                  c.file = u"C:\\Temp\\Viewer.reg";
                  c.scope = UserScope::CurrentUser;
              })},
        {{u"export", u"revert", u"/file:C:\\x\\r.reg"},
         With(Command(CliVerb::Export),
              [](CliCommand& c) {
                  c.exported = CliVerb::Revert;
                  // The argument has two colons. The value starts after the first, so the drive's
                  // colon remains part of the path.
                  c.file = u"C:\\x\\r.reg";
              })},
        {{u"snapshot", u"--file", u"C:\\keep\\before.reg"},
         With(Command(CliVerb::Snapshot), [](CliCommand& c) { c.file = u"C:\\keep\\before.reg"; })},
        {{u"/Snapshot", u"/file:s.reg"}, With(Command(CliVerb::Snapshot), [](CliCommand& c) { c.file = u"s.reg"; })},
        {{u"restore", u"--snapshot", u"s.reg", u"--types", u"png"},
         With(Command(CliVerb::Restore),
              [](CliCommand& c) {
                  // The path given to --snapshot has a field of its own; the file field, which
                  // --file fills, is expected to stay at its default here.
                  c.snapshotFile = u"s.reg";
                  c.types = Groups({FileTypeGroup::Png});
              })},
        {{u"revert", u"--snapshot=s.reg"},
         With(Command(CliVerb::Revert), [](CliCommand& c) { c.snapshotFile = u"s.reg"; })},
        {{u"help"}, Command(CliVerb::Help)},
        {{u"--help"}, Command(CliVerb::Help)},
        {{u"/?"}, Command(CliVerb::Help)},
        {{u"help", u"restore"}, Command(CliVerb::Help)},
        // A help switch anywhere wins over the rest, even over a mistake.
        {{u"restore", u"--types", u"jpg", u"/?"}, Command(CliVerb::Help)},
    };
    for (const GoodLine& line : lines) {
        // Adds the row's arguments to a failure reported in this pass. Without it, a failure would
        // point only at a line shared by all rows.
        SCOPED_TRACE(Joined(line.args));
        const CliParseResult result = ParseCommandLine(line.args);
        // Ends the whole test at the first row that does not parse, since its fields would mean
        // nothing; the rows after it are not run. The checks below go on after a mismatch, so one
        // run can show several wrong fields.
        ASSERT_TRUE(result.Ok()) << ToUtf8(result.error);
        const CliCommand& got = result.command;
        EXPECT_EQ(got.verb, line.expected.verb);
        // Compared for all verbs, so a row other than export also checks that this field was left
        // at its default.
        EXPECT_EQ(got.exported, line.expected.exported);
        EXPECT_TRUE(got.types == line.expected.types);
        EXPECT_EQ(got.scope, line.expected.scope);
        EXPECT_EQ(got.force, line.expected.force);
        EXPECT_EQ(got.openSettings, line.expected.openSettings);
        EXPECT_EQ(ToUtf8(got.file), ToUtf8(line.expected.file));
        EXPECT_EQ(ToUtf8(got.snapshotFile), ToUtf8(line.expected.snapshotFile));
        EXPECT_EQ(got.waitSeconds, line.expected.waitSeconds);
    }
}

// Checks the defaults against written-out values. The table above cannot do this alone: its
// expected commands are built from CliCommand's own defaults, so a changed default could move both
// sides together and the plain "restore" row would still pass.
TEST(CliArgsTest, DefaultsAreTheWindowsDefaults) {
    const CliParseResult result = ParseCommandLine({u"restore"});
    ASSERT_TRUE(result.Ok());
    EXPECT_TRUE(result.command.types == FileTypeGroupSet::All());
    EXPECT_EQ(result.command.scope, UserScope::AllUsers);
    EXPECT_FALSE(result.command.force);
    EXPECT_FALSE(result.command.openSettings);
}

struct BadLine {
    Args args;
    // A part of the message, not necessarily all of it.
    const char* error;
};

// Several rows fix which fault is reported when more than one reading is possible. A leading
// --types is an unknown command, because the first argument is always read as the command. In
// "--types --force" the second option is not taken as the value, so the value is missing.
TEST(CliArgsTest, BadLinesNameTheirFault) {
    // The --wait rows depend on what counts as an option. "-5" has a single dash, so it is taken
    // as the seconds and refused as a number, while a second "--wait" is not taken and is reported
    // as a repeat. A plain word such as "restore" is also taken as the seconds. "--wait=" gives a
    // bad number, not a missing value.
    const BadLine lines[] = {
        {{}, "no command given"},
        {{u"restor"}, "unknown command 'restor' (use restore, revert, status, export, snapshot, undo or help)"},
        {{u"--types", u"png", u"restore"}, "unknown command '--types'"},
        {{u"/restore:now"}, "unknown command '/restore:now'"},
        {{u"restore", u"--types"}, "option '--types' needs a value"},
        {{u"restore", u"--types", u"--force"}, "option '--types' needs a value"},
        {{u"restore", u"--types="}, "option '--types' needs a value"},
        // Only the six group names: no extension spellings.
        {{u"restore", u"--types", u"jpg"}, "unknown file type 'jpg' in --types (use jpeg, bmp, png, gif, tiff, wdp)"},
        {{u"restore", u"--types", u"png,TIF"}, "unknown file type 'TIF' in --types"},
        {{u"restore", u"--types", u"png,"}, "empty file type in --types 'png,'"},
        {{u"restore", u"--types", u"png,,gif"}, "empty file type in --types 'png,,gif'"},
        {{u"restore", u"--types", u"png", u"--types", u"gif"}, "option '--types' is given twice"},
        {{u"restore", u"--scope", u"everyone"}, "unknown scope 'everyone' (use user or machine)"},
        {{u"restore", u"--force=yes"}, "option '--force' takes no value"},
        {{u"restore", u"-force"}, "unexpected argument '-force'"},
        {{u"restore", u"--quiet"}, "unknown option '--quiet'"},
        {{u"restore", u"--verbose"}, "option '--verbose' does not apply to restore"},
        {{u"restore", u"png"}, "unexpected argument 'png'"},
        {{u"restore", u"revert"}, "unexpected argument 'revert'"},
        {{u"restore", u"--file", u"x.reg"}, "option '--file' does not apply to restore"},
        {{u"revert", u"--types", u"png"}, "option '--types' does not apply to revert"},
        {{u"revert", u"--scope", u"user"}, "option '--scope' does not apply to revert"},
        {{u"revert", u"--force"}, "option '--force' does not apply to revert"},
        {{u"status", u"--open-settings"}, "option '--open-settings' does not apply to status"},
        {{u"status", u"--force"}, "option '--force' does not apply to status"},
        {{u"export", u"restore"}, "export needs --file PATH"},
        {{u"export", u"--file", u"x.reg"}, "export needs the command to write out: restore or revert"},
        {{u"export", u"--file", u"x.reg", u"status"}, "unexpected argument 'status'"},
        {{u"export", u"--file", u"x.reg", u"restore", u"revert"}, "export takes one command, restore or revert"},
        {{u"export", u"--file", u"x.reg", u"revert", u"--types", u"png"},
         "option '--types' does not apply to export revert"},
        {{u"export", u"--file", u"x.reg", u"restore", u"--force"}, "option '--force' does not apply to export"},
        {{u"export", u"--file", u"x.reg", u"restore", u"--open-settings"},
         "option '--open-settings' does not apply to export"},
        {{u"snapshot"}, "snapshot needs --file PATH"},
        {{u"snapshot", u"--file", u"s.reg", u"restore"}, "unexpected argument 'restore'"},
        {{u"snapshot", u"--file", u"s.reg", u"--types", u"png"}, "option '--types' does not apply to snapshot"},
        {{u"status", u"--snapshot", u"s.reg"}, "option '--snapshot' does not apply to status"},
        {{u"export", u"--file", u"x.reg", u"revert", u"--snapshot", u"s.reg"},
         "option '--snapshot' does not apply to export"},
        {{u"restore", u"--snapshot"}, "option '--snapshot' needs a value"},
        {{u"restore", u"--wait"}, "option '--wait' needs --open-settings: it waits for the choice made in Settings"},
        {{u"restore", u"--wait", u"30", u"--types", u"png"}, "option '--wait' needs --open-settings"},
        {{u"revert", u"--open-settings", u"--wait"}, "option '--wait' does not apply to revert"},
        {{u"status", u"--wait", u"5"}, "option '--wait' does not apply to status"},
        {{u"export", u"--file", u"x.reg", u"restore", u"--wait"}, "option '--wait' does not apply to export"},
        {{u"restore", u"--open-settings", u"--wait", u"0"},
         "option '--wait' takes a positive whole number of seconds, not '0'"},
        {{u"restore", u"--open-settings", u"--wait", u"-5"}, "positive whole number of seconds, not '-5'"},
        {{u"restore", u"--open-settings", u"--wait", u"1.5"}, "positive whole number of seconds, not '1.5'"},
        {{u"restore", u"--open-settings", u"--wait", u"10s"}, "positive whole number of seconds, not '10s'"},
        {{u"restore", u"--open-settings", u"--wait", u"2147483648"},
         "positive whole number of seconds, not '2147483648'"},
        {{u"restore", u"--open-settings", u"--wait", u"99999999999999999999999"},
         "positive whole number of seconds, not '99999999999999999999999'"},
        {{u"restore", u"--open-settings", u"--wait="}, "positive whole number of seconds, not ''"},
        {{u"restore", u"--open-settings", u"--wait", u""}, "positive whole number of seconds, not ''"},
        {{u"restore", u"--open-settings", u"--wait", u"restore"}, "positive whole number of seconds, not 'restore'"},
        {{u"restore", u"--open-settings", u"--wait", u"--wait"}, "option '--wait' is given twice"},
        // An argument's control characters are shown as escapes: it cannot
        // end the error line or send a terminal its own sequences.
        {{u"restore", u"--types", u"jpeg\ngif"}, "unknown file type 'jpeg\\ngif' in --types"},
        {{u"restore", u"--quiet\x1b[31m"}, "unknown option '--quiet\\u001B[31m'"},
        {{u"status", u"--ty\tpes", u"jpeg"}, "unknown option '--ty\\tpes'"},
        {{u"restore", u"--scope", u"user\r\u2028"}, "unknown scope 'user\\r\\u2028'"},
    };
    for (const BadLine& line : lines) {
        SCOPED_TRACE(Joined(line.args));
        const CliParseResult result = ParseCommandLine(line.args);
        ASSERT_FALSE(result.Ok());
        // Looks for the row's text anywhere in the message, so a row may leave out the tail: the
        // 'TIF' row omits the list of valid names. A mismatch prints the full message.
        EXPECT_NE(ToUtf8(result.error).find(line.error), std::string::npos) << ToUtf8(result.error);
        // Covers the whole message, including what the row's text leaves out. In the "jpeg\ngif"
        // row the argument holds a real line break, and the message must show it as a backslash
        // and an n.
        EXPECT_EQ(ToUtf8(result.error).find('\n'), std::string::npos) << "one line";
    }
}

TEST(CliArgsTest, UsageListsEveryVerbOptionAndExitCode) {
    const std::string usage = ToUtf8(CliUsageText());
    // Each word may stand anywhere in the text; order and layout are not checked. The types entry
    // is one string, so there the order and the commas count.
    for (const char* word :
         {"restore", "revert", "status", "export", "snapshot", "help", "--types", "--scope", "--force",
          "--open-settings", "--wait [SECONDS]", "--file", "--snapshot", "--verbose", "jpeg,bmp,png,gif,tiff,wdp"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    // The bounds are written here by hand, so a new exit code needs the upper one raised to be
    // covered.
    for (int code = 0; code <= 7; ++code) {
        // Each code must open its own line, with two spaces before it and two after: code 3 is
        // looked for as a line break, two spaces, "3", two spaces. A bare digit would also match
        // inside other numbers. The check relies on this layout, so changing the indent of the
        // usage text breaks it.
        EXPECT_NE(usage.find("\n  " + std::to_string(code) + "  "), std::string::npos) << "exit code " << code;
    }
}

}  // namespace
}  // namespace lumaret

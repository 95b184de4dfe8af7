/*
 * Turns the console's arguments into either one filled CliCommand or a single error line, and
 * holds the usage text. Each argument first becomes a Token, so the later steps compare lower-case
 * names while values keep the letters as typed. The first token picks the verb, and a loop then
 * reads the options and stores their values. Which options fit which command is checked only after
 * that loop, because for export the answer depends on arguments that may come later on the line.
 * Two tables, kOptions and kVerbs, drive the name lookups; the usage text is written by hand
 * beside them.
 */
#include "cli/cli_args.h"

#include <optional>
#include <set>

#include "association/file_type_names.h"
#include "base/ascii_case.h"
#include "base/decimal.h"
#include "registry/registry_failure.h"

namespace lumaret {

namespace {

// The order here carries no meaning, since options are found by name in kOptions. A new option
// needs a row in that table, a case in the switch of ParseCommandLine and one in Applies; without
// the last it is refused for every command.
enum class Option {
    Types,
    Scope,
    OpenSettings,
    Force,
    File,
    Snapshot,
    List,
    Json,
    RequireDefault,
    DefaultsXml,
    Suggested,
    Wait,
    PerUser,
    Verbose
};

// One row of the option table. takesValue and valueOptional together give three kinds: no value
// allowed, value required, and value may be missing.
struct OptionInfo {
    Option option;
    const char16_t* name;
    bool takesValue;
    // The value may be left out (then the next argument is taken only when
    // it is not an option).
    bool valueOptional = false;
};

// Names stand in lower case and without a prefix, because they are compared exactly with
// Token::name. The table lives as long as the program, so the pointers OptionOf hands out stay
// valid. Only --wait sets the fourth field.
constexpr OptionInfo kOptions[] = {
    {Option::Types, u"types", true},
    {Option::Scope, u"scope", true},
    {Option::OpenSettings, u"open-settings", false},
    {Option::Force, u"force", false},
    {Option::File, u"file", true},
    {Option::Snapshot, u"snapshot", true},
    {Option::Json, u"json", false},
    {Option::RequireDefault, u"require-default", false},
    {Option::DefaultsXml, u"defaults-xml", true},
    {Option::Suggested, u"suggested", false},
    {Option::List, u"list", false},
    {Option::Wait, u"wait", true, true},
    {Option::PerUser, u"per-user", false},
    {Option::Verbose, u"verbose", false},
};

// Used in both directions: VerbOf goes from the typed name to the verb, VerbName from the verb
// back to the name for error lines.
struct VerbInfo {
    CliVerb verb;
    const char16_t* name;
};

// "snapshot" is also an option name in kOptions. Position decides: as the first argument
// "--snapshot" is the command, after it the option.
constexpr VerbInfo kVerbs[] = {
    {CliVerb::Help, u"help"},     {CliVerb::Restore, u"restore"}, {CliVerb::Revert, u"revert"},
    {CliVerb::Status, u"status"}, {CliVerb::Export, u"export"},   {CliVerb::Snapshot, u"snapshot"},
    {CliVerb::Undo, u"undo"},
};

// One argument as the parser sees it. A prefixed argument may carry its
// value after the first "=" or ":" ("--types=png", "/types:png").
struct Token {
    // Kept whole for two uses: error lines show it, and it becomes the option's value when the
    // argument follows an option such as --file.
    std::u16string text;  // as typed
    bool prefixed = false;
    std::u16string name;  // lower case, prefix and inline value removed
    // Tells "--wait=" from "--wait": both leave value empty, but only the first has given one.
    bool hasValue = false;
    std::u16string value;
};

// Splits one argument without judging it; unknown names are reported by the parser. "--Types=PNG"
// gives name "types" and value "PNG". A lone "--" or "/" gives a prefixed token with an empty
// name, which matches no table row.
Token Classify(const std::u16string& arg) {
    Token token;
    token.text = arg;
    std::u16string body = arg;
    // A single dash is no prefix, so "-types" stays a plain argument and is reported as
    // unexpected, not as an unknown option.
    if (arg.compare(0, 2, u"--") == 0) {
        token.prefixed = true;
        body = arg.substr(2);
    } else if (!arg.empty() && arg.front() == u'/') {
        token.prefixed = true;
        body = arg.substr(1);
    }
    // Plain arguments are never split, so a path such as "C:\out.reg" keeps its colon.
    if (token.prefixed) {
        // The first separator wins and later ones belong to the value: "/file:C:\a.reg" gives name
        // "file" and value "C:\a.reg".
        const std::size_t split = body.find_first_of(u"=:");
        if (split != std::u16string::npos) {
            token.hasValue = true;
            token.value = body.substr(split + 1);
            body.erase(split);
        }
    }
    // Only the name is folded. The value and text keep their case, which matters for the paths
    // echoed or passed on.
    token.name = AsciiLower(body);
    return token;
}

// Needs the prefix, so a bare "help" is not caught here: it counts as the command when it comes
// first, and may be an ordinary value, as in "--file help".
bool IsHelpToken(const Token& token) {
    return token.prefixed && !token.hasValue && (token.name == u"help" || token.name == u"?");
}

// Takes the name with or without a prefix, so "restore", "/restore" and "--RESTORE" are the same
// verb. An inline value rules a verb out: "--restore=x" is an unknown command.
std::optional<CliVerb> VerbOf(const Token& token) {
    if (token.hasValue)
        return std::nullopt;
    for (const VerbInfo& verb : kVerbs) {
        if (token.name == verb.name)
            return verb.verb;
    }
    return std::nullopt;
}

// Returns null for a token without a prefix, so a bare "force" is never an option. An inline value
// does not matter here; whether one is allowed is checked by the caller.
const OptionInfo* OptionOf(const Token& token) {
    if (!token.prefixed)
        return nullptr;
    for (const OptionInfo& option : kOptions) {
        if (token.name == option.name)
            return &option;
    }
    return nullptr;
}

// Gives an empty string for a verb that has no row in kVerbs.
std::u16string VerbName(CliVerb verb) {
    for (const VerbInfo& info : kVerbs) {
        if (info.verb == verb)
            return info.name;
    }
    return u"";
}

// An argument as the error line shows it: quoted, each control character as a
// visible escape, so that an argument cannot end the line or steer a terminal.
std::u16string Quoted(const std::u16string& text) {
    // The quotes go on after the escaping, so they frame the text already made visible.
    std::u16string quoted = VisibleName(text);
    quoted.insert(quoted.begin(), u'\'');
    quoted.push_back(u'\'');
    return quoted;
}

// Shows the name from the table with "--", whichever prefix or letter case was typed: "/TYPES" is
// reported as '--types'.
std::u16string OptionName(const OptionInfo& option) {
    return Quoted(std::u16string(u"--") + option.name);
}

// Strips the space character only; a tab stays and makes the item an unknown type. Text made of
// nothing but spaces comes back empty, which ParseTypes reports as an empty item.
std::u16string TrimSpaces(const std::u16string& text) {
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return u"";
    const std::size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

// "png,gif": the named groups. Only the six group names are taken, so that a
// typed "jpg" or "tif" is reported instead of being guessed at.
bool ParseTypes(const std::u16string& list, FileTypeGroupSet* types, std::u16string* error) {
    // Collected in a local set and copied out at the end, so a bad item leaves *types untouched.
    FileTypeGroupSet groups = FileTypeGroupSet::None();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(u',', start);
        // For "png, gif" the first round has start 0 and comma 3 and takes "png"; the second
        // starts at 4, finds no comma and takes " gif", trimmed to "gif". After a trailing comma,
        // as in "png,", start equals the length; substr allows that and gives an empty item, so
        // the list is refused.
        const std::u16string item =
            TrimSpaces(list.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
        if (item.empty()) {
            *error = u"empty file type in --types " + Quoted(list) + u" (use jpeg, bmp, png, gif, tiff, wdp)";
            return false;
        }
        const std::optional<FileTypeGroup> group = FileTypeGroupFromName(item);
        if (!group) {
            *error = u"unknown file type " + Quoted(item) + u" in --types (use jpeg, bmp, png, gif, tiff, wdp)";
            return false;
        }
        // A type named twice is no error: it sets the same group again.
        groups.Set(*group);
        if (comma == std::u16string::npos)
            break;
        start = comma + 1;
    }
    *types = groups;
    return true;
}

// "300": a positive whole number of seconds, digits only, that fits an int.
bool ParseWaitSeconds(const std::u16string& text, int* seconds, std::u16string* error) {
    // The largest value a 32-bit int can hold, passed as the bound so that the cast below cannot
    // lose anything.
    constexpr std::uint64_t kMostSeconds = 2147483647;
    const std::optional<std::uint64_t> value = ParseDecimal(text, kMostSeconds);
    // Zero is refused as well, so a waitSeconds above zero can later stand for "--wait was given".
    if (!value || *value == 0) {
        *error = u"option '--wait' takes a positive whole number of seconds, not " + Quoted(text);
        return false;
    }
    *seconds = static_cast<int>(*value);
    return true;
}

// Letter case is ignored for the comparison, but the error line quotes the text as typed. *scope
// changes only when a name matches.
bool ParseScope(const std::u16string& text, UserScope* scope, std::u16string* error) {
    const std::u16string lower = AsciiLower(text);
    if (lower == u"user") {
        *scope = UserScope::CurrentUser;
        return true;
    }
    if (lower == u"machine") {
        *scope = UserScope::AllUsers;
        return true;
    }
    *error = u"unknown scope " + Quoted(text) + u" (use user or machine)";
    return false;
}

// Whether `option` belongs to the command; for export, --types and --scope
// follow the exported command.
bool Applies(Option option, const CliCommand& command) {
    // With "export restore" the target is restore, so --types and --scope are judged as they would
    // be for restore itself. Cases that test command.verb instead refuse the option under export,
    // as with --force and --open-settings.
    const CliVerb target = command.verb == CliVerb::Export ? command.exported : command.verb;
    // An empty value is refused while parsing, so a non-empty path is enough to show that
    // --defaults-xml was given.
    const bool defaultsXml = command.verb == CliVerb::Export && !command.defaultsXmlFile.empty();
    switch (option) {
        case Option::Types:
            // export --defaults-xml names no exported command, so target does not cover it and it
            // is named separately. --scope below has no such exception and is therefore refused
            // with --defaults-xml.
            return target == CliVerb::Restore || target == CliVerb::Status || defaultsXml;
        case Option::Scope:
            return target == CliVerb::Restore || target == CliVerb::Status;
        case Option::OpenSettings:
            return command.verb == CliVerb::Restore || command.verb == CliVerb::Revert;
        case Option::Wait:
            return command.verb == CliVerb::Restore;
        case Option::Force:
            return command.verb == CliVerb::Restore;
        case Option::File:
            // With --defaults-xml the output path is that option's own value, so a separate --file
            // has no place there.
            return (command.verb == CliVerb::Export && !defaultsXml) || command.verb == CliVerb::Snapshot ||
                   command.verb == CliVerb::Undo;
        case Option::Snapshot:
            return command.verb == CliVerb::Restore || command.verb == CliVerb::Revert;
        case Option::Json:
        case Option::RequireDefault:
        case Option::Verbose:
            return command.verb == CliVerb::Status;
        case Option::DefaultsXml:
            return command.verb == CliVerb::Export;
        case Option::Suggested:
            return defaultsXml;
        case Option::List:
            return command.verb == CliVerb::Undo;
        case Option::PerUser:
            // The verbs left out are snapshot and help, along with the --defaults-xml form of
            // export.
            return (command.verb == CliVerb::Export && !defaultsXml) || command.verb == CliVerb::Restore ||
                   command.verb == CliVerb::Revert || command.verb == CliVerb::Status || command.verb == CliVerb::Undo;
    }
    // Reached only by a value without a case above; it then applies to nothing.
    return false;
}

// Words the command for the "does not apply" line so that it names the part that clashes: "export
// revert" for --types, but plain "export" for --force, which no form of export takes.
std::u16string CommandName(const CliCommand& command, Option option) {
    if (command.verb == CliVerb::Export && option == Option::File && !command.defaultsXmlFile.empty())
        return u"export --defaults-xml";
    // Here Help means that no command was named. The caller has already refused that without
    // --defaults-xml, so this is the --defaults-xml form; without this line, --types or --scope
    // would be reported against "export help".
    if (command.verb == CliVerb::Export && command.exported == CliVerb::Help)
        return u"export";
    if (command.verb == CliVerb::Export && (option == Option::Types || option == Option::Scope))
        return u"export " + VerbName(command.exported);
    return VerbName(command.verb);
}

// Builds a fresh result, so the command that goes with an error holds its defaults and none of the
// options read so far.
CliParseResult Fail(std::u16string error) {
    CliParseResult result;
    result.error = std::move(error);
    return result;
}

}  // namespace

// Returns at the first problem found, so one run reports one error. The checks run in stages:
// help, verb, each option in turn, then the rules that need the whole line.
CliParseResult ParseCommandLine(const std::vector<std::u16string>& args) {
    std::vector<Token> tokens;
    tokens.reserve(args.size());
    for (const std::u16string& arg : args)
        tokens.push_back(Classify(arg));

    CliParseResult result;
    CliCommand& command = result.command;
    // Runs before anything is judged, so "restore --bogus /?" gives the usage and not an error.
    // The command is returned with its defaults.
    for (const Token& token : tokens) {
        if (IsHelpToken(token))
            return result;  // the usage, whatever else the line holds
    }
    if (tokens.empty())
        return Fail(u"no command given");

    // The verb must come first: "--force restore" is refused as an unknown command.
    const std::optional<CliVerb> verb = VerbOf(tokens.front());
    if (!verb)
        return Fail(u"unknown command " + Quoted(tokens.front().text) +
                    u" (use restore, revert, status, export, snapshot, undo or help)");
    command.verb = *verb;
    // Whatever follows "help" is ignored, even an unknown option.
    if (command.verb == CliVerb::Help)
        return result;

    // Used for the duplicate check, and at the end to tell a typed --scope from the default one.
    std::set<Option> seen;
    // Keeps the typed order, so the first option that does not fit is the one reported.
    std::vector<const OptionInfo*> given;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        // The exported command may stand anywhere after "export", before or after the options. A
        // word directly after an option that takes a value is used up as that value and does not
        // get here: in "export --file restore" it is the path.
        if (command.verb == CliVerb::Export && !OptionOf(token)) {
            const std::optional<CliVerb> exported = VerbOf(token);
            if (exported == CliVerb::Restore || exported == CliVerb::Revert) {
                // Help marks "none named yet". A second command is refused even when it repeats
                // the first.
                if (command.exported != CliVerb::Help)
                    return Fail(u"export takes one command, restore or revert, not both");
                command.exported = *exported;
                continue;
            }
        }
        // Index-based loop and lookup work together here: an option may consume the following
        // token, and the next round then starts behind it.
        const OptionInfo* option = OptionOf(token);
        if (!option) {
            if (token.prefixed)
                return Fail(u"unknown option " + Quoted(token.text));
            return Fail(u"unexpected argument " + Quoted(token.text));
        }
        // Checked before the value is read, so a repeated option is reported as such even when its
        // second value is bad or missing.
        if (!seen.insert(option->option).second)
            return Fail(u"option " + OptionName(*option) + u" is given twice");
        given.push_back(option);

        std::u16string value;
        // Whether a value was given at all: an empty argument after an option
        // whose value may be left out is a value, and a bad one.
        bool valueGiven = token.hasValue;
        // "--force=yes" is refused, not read as a plain --force.
        if (!option->takesValue) {
            if (token.hasValue)
                return Fail(u"option " + OptionName(*option) + u" takes no value");
        } else if (token.hasValue) {
            value = token.value;
        } else if (i + 1 < tokens.size() && !OptionOf(tokens[i + 1]) && !IsHelpToken(tokens[i + 1])) {
            // Takes the text as typed, undoing the split: a path like "/tmp/a=b.reg" was
            // classified as a prefixed token but arrives whole. Only a known option stops this, so
            // "--types --force" lacks a value; a value spelled like an option has to be given
            // inline, as in "--file=--force".
            value = tokens[++i].text;
            valueGiven = true;
        }
        // Options whose value may be missing skip this check; for --wait the switch below deals
        // with an absent or empty value.
        if (option->takesValue && !option->valueOptional && value.empty())
            return Fail(u"option " + OptionName(*option) + u" needs a value");

        std::u16string error;
        // Bad values are reported from here, ahead of the check whether the option applies:
        // "revert --types foo" complains about the type foo.
        switch (option->option) {
            case Option::Types:
                if (!ParseTypes(value, &command.types, &error))
                    return Fail(error);
                break;
            case Option::Scope:
                if (!ParseScope(value, &command.scope, &error))
                    return Fail(error);
                break;
            case Option::OpenSettings:
                command.openSettings = true;
                break;
            case Option::Force:
                command.force = true;
                break;
            case Option::File:
                command.file = value;
                break;
            case Option::Snapshot:
                command.snapshotFile = value;
                break;
            case Option::Json:
                command.json = true;
                break;
            case Option::RequireDefault:
                command.requireDefault = true;
                break;
            case Option::DefaultsXml:
                command.defaultsXmlFile = value;
                break;
            case Option::Suggested:
                command.suggested = true;
                break;
            case Option::List:
                command.list = true;
                break;
            case Option::Wait:
                // Stands when no value follows, as in "--wait --open-settings". A given value,
                // even an empty one, must parse or the command is refused.
                command.waitSeconds = kDefaultWaitSeconds;
                if (valueGiven && !ParseWaitSeconds(value, &command.waitSeconds, &error))
                    return Fail(error);
                break;
            case Option::PerUser:
                command.perUser = true;
                break;
            case Option::Verbose:
                command.verbose = true;
                break;
        }
    }

    // The two export checks come before the Applies loop, which relies on them: afterwards export
    // has either --defaults-xml or a command to write out, never both and never neither.
    const bool defaultsXml = !command.defaultsXmlFile.empty();
    if (command.verb == CliVerb::Export && defaultsXml && command.exported != CliVerb::Help)
        return Fail(u"export --defaults-xml takes no command: it writes the default associations, not a .reg file");
    if (command.verb == CliVerb::Export && !defaultsXml && command.exported == CliVerb::Help)
        return Fail(u"export needs the command to write out: restore or revert");
    // Has to wait until all arguments are read. In "export --types png restore" the option comes
    // before the command that allows it.
    for (const OptionInfo* option : given) {
        if (!Applies(option->option, command))
            return Fail(u"option " + OptionName(*option) + u" does not apply to " +
                        CommandName(command, option->option));
    }
    // Any --wait that got this far belongs to restore, since the loop above has refused it for the
    // other verbs.
    if (command.waitSeconds > 0 && !command.openSettings)
        return Fail(u"option '--wait' needs --open-settings: it waits for the choice made in Settings");
    if (command.verb == CliVerb::Export && !defaultsXml && command.file.empty())
        return Fail(u"export needs --file PATH");
    if (command.verb == CliVerb::Snapshot && command.file.empty())
        return Fail(u"snapshot needs --file PATH");
    // Giving neither is allowed: undo then takes the newest undo file.
    if (command.verb == CliVerb::Undo && command.list && !command.file.empty())
        return Fail(u"undo takes --list or --file PATH, not both");
    // The per-user registration serves its user alone: "machine" would offer
    // the viewer to every user, which needs the machine's registry.
    if (command.perUser) {
        // Only a typed "--scope machine" is a conflict. Without --scope the default is quietly
        // replaced by the current user below, so plain "restore --per-user" works.
        if (seen.count(Option::Scope) != 0 && command.scope == UserScope::AllUsers)
            return Fail(
                u"option '--per-user' does not go with '--scope machine': the per-user mode writes only "
                u"the user's own hive (use --scope user, or leave --per-user out)");
        // Set for every verb that accepts --per-user, including revert and undo, which have no
        // --scope of their own.
        command.scope = UserScope::CurrentUser;
    }
    return result;
}

// Nothing here is generated from kOptions or kVerbs, so a changed name, default or type list has
// to be changed here too. The 300 seconds stand here as text, apart from kDefaultWaitSeconds, and
// the six type names are repeated in the errors of ParseTypes.
std::u16string CliUsageText() {
    return u"Usage: lumaret-cli <command> [options]\n"
           u"\n"
           u"Commands (any letter case; bare or with a / or -- prefix):\n"
           u"  restore [--types LIST] [--scope user|machine] [--force] [--open-settings]\n"
           u"          [--wait [SECONDS]] [--snapshot PATH] [--per-user]\n"
           u"      Register Windows Photo Viewer for the file types in LIST.\n"
           u"  revert [--open-settings] [--snapshot PATH] [--per-user]\n"
           u"      Take Windows Photo Viewer back out (\"Keep using Photos App\"); a\n"
           u"      per-user choice of another program that restore replaced comes back.\n"
           u"  status [--types LIST] [--scope user|machine] [--json] [--require-default]\n"
           u"         [--verbose] [--per-user]\n"
           u"      Print, one line per extension, whether each entry of the restore is\n"
           u"      in place and which program the user has chosen to open it, and\n"
           u"      whether the viewer is among the registered applications.\n"
           u"  export --file PATH restore [--types LIST] [--scope user|machine] [--per-user]\n"
           u"  export --file PATH revert [--per-user]\n"
           u"      Write what the command would write or remove as a .reg file;\n"
           u"      changes nothing in the registry.\n"
           u"  export --defaults-xml PATH [--types LIST] [--suggested]\n"
           u"      Write a default-associations file naming the viewer for the types in\n"
           u"      LIST (for DISM or the policy); changes nothing in the registry.\n"
           u"  snapshot --file PATH\n"
           u"      Write every entry that restore and revert can change, as it is now,\n"
           u"      as a .reg file; importing it (reg import PATH) puts them all back.\n"
           u"      Changes nothing in the registry.\n"
           u"  undo [--list] [--file PATH] [--per-user]\n"
           u"      Put back the newest undo file (or PATH, a file in the undo folder):\n"
           u"      the state before the last restore, revert or undo. Every restore,\n"
           u"      revert and undo first writes one to\n"
           u"      %ProgramData%\\Morvane\\Lumaret\\Undo (the newest 20 are kept).\n"
           u"      --list prints the undo files, newest first, and changes nothing.\n"
           u"      With --per-user: the user's own undo files, in\n"
           u"      %LOCALAPPDATA%\\Morvane\\Lumaret\\Undo, put back only without\n"
           u"      administrator rights.\n"
           u"  help, --help, /?\n"
           u"      Print this text.\n"
           u"\n"
           u"Options (the value after a space, \"=\" or \":\"):\n"
           u"  --types LIST     comma-separated file types: jpeg,bmp,png,gif,tiff,wdp\n"
           u"                   (default: all six)\n"
           u"  --scope SCOPE    user: for the current user; machine: also offer the viewer\n"
           u"                   to every user of this computer (default: machine)\n"
           u"  --force          restore even when photoviewer.dll is not found\n"
           u"  --open-settings  open the Default-apps settings screen afterwards (restore,\n"
           u"                   on Windows 11 from its April 2023 update: the viewer's\n"
           u"                   own page, with one \"Set default\" button)\n"
           u"  --wait [SECONDS] restore --open-settings: then wait until the user has\n"
           u"                   chosen the viewer for every listed type (exit 0), at\n"
           u"                   most SECONDS (a positive whole number, default 300;\n"
           u"                   then exit 1, naming the types that do not open in it)\n"
           u"  --file PATH      the .reg file that export or snapshot writes (replaced\n"
           u"                   only once it is written in full)\n"
           u"  --snapshot PATH  take a snapshot into PATH first; if it cannot be written,\n"
           u"                   nothing is changed (exit code 7)\n"
           u"  --json           status: the whole status as one JSON object\n"
           u"  --verbose        status: every entry on a line of its own, with the reasons\n"
           u"  --require-default\n"
           u"                   status: exit 1 also when the viewer is not the chosen\n"
           u"                   default of an asked extension\n"
           u"  --suggested      export --defaults-xml: the newer form, applied once\n"
           u"                   (Version=\"1\", Suggested=\"true\")\n"
           u"  --per-user       for this user alone, without administrator rights: the\n"
           u"                   whole registration goes to the user's own hive\n"
           u"                   (HKEY_CURRENT_USER), nothing to HKEY_LOCAL_MACHINE;\n"
           u"                   scope user only (not with --scope machine)\n"
           u"\n"
           u"restore, revert and undo need administrator rights and Windows 8 or later;\n"
           u"with --per-user they need Windows 8 or later only (undo --per-user refuses\n"
           u"to run with administrator rights: exit code 7).\n"
           u"status, export, snapshot, undo --list and help need neither.\n"
           u"\n"
           u"Exit codes:\n"
           u"  0  done (status: everything asked is in place)\n"
           u"  1  status: something asked is not in place, or could not be read (with\n"
           u"     --require-default: or the viewer is not the chosen default)\n"
           u"  1  also: restore --wait: a listed type still does not open in the viewer\n"
           u"     after SECONDS\n"
           u"  2  bad arguments (also: undo --file PATH outside the undo folder)\n"
           u"  3  unsupported system (Windows 7 or older)\n"
           u"  4  Windows Photo Viewer is missing (photoviewer.dll not found; see --force)\n"
           u"  5  no administrator rights\n"
           u"  6  the restore or revert could not finish its registry work: a key it could\n"
           u"     not open, create or remove, a value it could not write or delete, or a\n"
           u"     key or value it had to look at that could not be read (each on standard\n"
           u"     error, with its place and the reason)\n"
           u"  6  also: undo could not put back an entry of its file (each is listed)\n"
           u"  7  the export or snapshot file could not be written (restore and revert\n"
           u"     change nothing when their --snapshot file cannot be written); the undo\n"
           u"     file of a restore, revert or undo could not be written, or the file\n"
           u"     undo was to put back cannot be used: not an administrator's, or it\n"
           u"     touches a key the commands never change (nothing was changed)\n"
           u"  7  also: undo --per-user with administrator rights, or a per-user undo file\n"
           u"     not the user's own or naming another user's hive (nothing was changed)\n";
}

}  // namespace lumaret

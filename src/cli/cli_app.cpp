#include "cli/cli_app.h"

#include <exception>

#include "association/restore.h"
#include "association/revert.h"
#include "cli/cli_args.h"
#include "cli/file_type_names.h"
#include "cli/reg_export.h"
#include "cli/status.h"
#include "registry/registry.h"
#include "system/admin_check.h"
#include "system/supported_system.h"

namespace lumaret {

namespace {

int Code(CliExitCode code) {
    return static_cast<int>(code);
}

// A message of several lines (separated by CR LF or LF), one call per line.
template <typename Write>
void EachLine(const std::u16string& text, Write write) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        if (!(end == text.size() && line.empty()))
            write(line);
        start = end + 1;
    }
}

std::u16string ScopeText(UserScope scope) {
    return scope == UserScope::AllUsers ? u"machine (all users on this computer)" : u"user (just me)";
}

RegistryView ViewFor(bool wow64) {
    return wow64 ? RegistryView::Wide64 : RegistryView::Native;
}

class CommandRun {
public:
    CommandRun(const CliCommand& command, CliPlatform& platform, CliOutput& output)
        : command_(command), platform_(platform), output_(output) {}

    int Restore() {
        std::u16string edition;
        if (const int refused = Checks(&edition))
            return refused;
        const ViewerLookup viewer = platform_.FindViewer();
        if (viewer.found) {
            output_.Out(u"Viewer: found " + viewer.path);
        } else if (command_.force) {
            output_.Out(u"Viewer: photoviewer.dll not found at " + viewer.path + u"; registering anyway (--force)");
        } else {
            output_.Err(u"Windows Photo Viewer is not installed on this system (photoviewer.dll was not found at " +
                        viewer.path + u").");
            output_.Err(u"Nothing was written; add --force to register it anyway.");
            return Code(CliExitCode::ViewerMissing);
        }
        const bool wow64 = platform_.DetectWow64();
        try {
            RestoreAssociations(platform_.Backend(), command_.types, ViewFor(wow64), command_.scope);
        } catch (const ERegistryException& error) {
            return WriteFailed(error);
        }
        const std::u16string types = command_.types.Empty() ? u"none" : FileTypeGroupList(command_.types);
        output_.Out(u"Restored: Windows Photo Viewer registered for file types " + types);
        output_.Out(u"Scope: " + ScopeText(command_.scope));
        Finish(edition, wow64, u"Windows Photo Viewer");
        return Code(CliExitCode::Done);
    }

    int Revert() {
        std::u16string edition;
        if (const int refused = Checks(&edition))
            return refused;
        const bool wow64 = platform_.DetectWow64();
        try {
            RevertAssociations(platform_.Backend(), ViewFor(wow64));
        } catch (const ERegistryException& error) {
            return WriteFailed(error);
        }
        output_.Out(u"Reverted: Windows Photo Viewer taken out of the image-file associations");
        Finish(edition, wow64, u"Photo Apps");
        return Code(CliExitCode::Done);
    }

    int Status() {
        const AssociationStatus status = ReadAssociationStatus(platform_.Backend(), command_.types,
                                                               ViewFor(platform_.DetectWow64()), command_.scope);
        for (const std::u16string& line : StatusReportLines(status))
            output_.Out(line);
        return Code(status.AllInPlace() ? CliExitCode::Done : CliExitCode::NotInPlace);
    }

    int Export() {
        const bool restore = command_.exported == CliVerb::Restore;
        const std::u16string text = restore ? RestoreRegFileText(command_.types, command_.scope) : RevertRegFileText();
        std::u16string reason;
        if (!platform_.WriteWholeFile(command_.file, RegFileBytes(text), &reason)) {
            output_.Err(u"lumaret-cli: the export file '" + command_.file + u"' could not be written: " + reason);
            return Code(CliExitCode::ExportNotWritten);
        }
        output_.Out(u"Exported: " + std::u16string(restore ? u"restore" : u"revert") + u" to " + command_.file);
        return Code(CliExitCode::Done);
    }

private:
    // The window's checks, in its order: the supported-system gate first,
    // then administrator rights. 0 to go on, else the exit code. An error
    // while checking ends the run with that check's code and the message.
    int Checks(std::u16string* edition) {
        try {
            *edition = platform_.GetWindowsEdition();
        } catch (const std::exception& error) {
            EachLine(FromUtf8(error.what()), [&](const std::u16string& line) { output_.Err(line); });
            return Code(CliExitCode::UnsupportedSystem);
        }
        if (IsUnsupportedEdition(*edition)) {
            output_.Err(UnsupportedSystemMessage(*edition));
            return Code(CliExitCode::UnsupportedSystem);
        }
        bool administrator = false;
        try {
            administrator = platform_.IsAdministrator();
        } catch (const std::exception& error) {
            EachLine(FromUtf8(error.what()), [&](const std::u16string& line) { output_.Err(line); });
            return Code(CliExitCode::NoAdministrator);
        }
        if (!administrator) {
            EachLine(kAdministratorRequiredMessage, [&](const std::u16string& line) { output_.Err(line); });
            return Code(CliExitCode::NoAdministrator);
        }
        output_.Out(u"System: " + *edition);
        return 0;
    }

    int WriteFailed(const ERegistryException& error) {
        output_.Err(FromUtf8(error.what()));
        return Code(CliExitCode::RegistryWriteFailed);
    }

    void Finish(const std::u16string& edition, bool wow64, const std::u16string& choice) {
        platform_.NotifyAssociationsChanged();
        output_.Out(u"Shell: told that the file associations changed");
        output_.Out(u"Next: in Default apps (Choose default apps) -> Photo Viewer, choose '" + choice + u"'");
        if (command_.openSettings) {
            const bool opened = platform_.OpenDefaultAppsScreen(edition, wow64);
            output_.Out(opened ? u"Settings: Default-apps screen opened" : u"Settings: Default-apps screen not found");
        }
    }

    const CliCommand& command_;
    CliPlatform& platform_;
    CliOutput& output_;
};

}  // namespace

int RunCli(const std::vector<std::u16string>& args, CliPlatform& platform, CliOutput& output) {
    const CliParseResult parsed = ParseCommandLine(args);
    if (!parsed.Ok()) {
        output.Err(u"lumaret-cli: " + parsed.error + u"; run 'lumaret-cli help' for usage");
        return Code(CliExitCode::BadArguments);
    }
    CommandRun run(parsed.command, platform, output);
    switch (parsed.command.verb) {
        case CliVerb::Help:
            EachLine(CliUsageText(), [&](const std::u16string& line) { output.Out(line); });
            return Code(CliExitCode::Done);
        case CliVerb::Restore:
            return run.Restore();
        case CliVerb::Revert:
            return run.Revert();
        case CliVerb::Status:
            return run.Status();
        case CliVerb::Export:
            return run.Export();
    }
    return Code(CliExitCode::BadArguments);
}

}  // namespace lumaret

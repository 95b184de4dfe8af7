#!/usr/bin/env bash
# The tables of a built installer package, read back with msiinfo: what
# Windows checks before it runs anything (each deferred action inside the
# installation's transaction, error 2762 otherwise) and what Wine tolerates,
# so the Wine test cannot show it: the restore after the files are in place
# with its rollback before it, the take-back before the files go, every
# scheduled action defined, the upgrade and downgrade rows, the folder of the
# architecture and the public properties handed to the installing service.
#   msi_tables_test.sh <package.msi> <x64|x86>
set -euo pipefail
msi=$1
arch=$2
fail() {
    echo "FAIL: $(basename "$msi"): $*" >&2
    exit 1
}
[ -f "$msi" ] || fail "no package: build the package target first"
table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
# Rows split into fields at a separator that is not white space, so that an
# empty field (a condition) stays a field for read.
rows() { table "$1" | tr '\t' '\037'; }

declare -A sequence condition type source target
while IFS=$'\037' read -r action cond seq; do
    [[ "$seq" =~ ^[0-9]+$ ]] && [ "$seq" -gt 0 ] || fail "$action has no sequence number of its own ('$seq')"
    sequence[$action]=$seq
    condition[$action]=$cond
done < <(rows InstallExecuteSequence)
while IFS=$'\037' read -r action t src tgt _; do
    type[$action]=$t source[$action]=$src target[$action]=$tgt
done < <(rows CustomAction)

before() { # action a runs before action b
    [ -n "${sequence[$1]:-}" ] || fail "$1 is not scheduled"
    [ -n "${sequence[$2]:-}" ] || fail "$2 is not scheduled"
    [ "${sequence[$1]}" -lt "${sequence[$2]}" ] || fail "$1 (${sequence[$1]}) does not run before $2 (${sequence[$2]})"
}
has_bits() { (($1 & $2)) && return 0 || return 1; }

# Every custom action is defined and scheduled; the deferred ones (0x400)
# inside InstallInitialize..InstallFinalize, run as the installing service
# (0x800: not impersonated).
for action in "${!type[@]}"; do
    [ -n "${sequence[$action]:-}" ] || fail "the custom action $action is never scheduled"
    if has_bits "${type[$action]}" 0x400; then
        before InstallInitialize "$action"
        before "$action" InstallFinalize
        has_bits "${type[$action]}" 0x800 || fail "$action runs as the installing user, not as the installing service"
    fi
done
standard='^(FindRelatedProducts|LaunchConditions|ValidateProductID|CostInitialize|FileCost|CostFinalize|MigrateFeatureStates|InstallValidate|RemoveExistingProducts|InstallInitialize|ProcessComponents|UnpublishFeatures|RemoveRegistryValues|RemoveShortcuts|RemoveFiles|InstallFiles|CreateShortcuts|WriteRegistryValues|RegisterUser|RegisterProduct|PublishFeatures|PublishProduct|InstallFinalize)$'
for action in "${!sequence[@]}"; do
    [[ "$action" =~ $standard ]] || [ -n "${type[$action]:-}" ] || fail "$action is scheduled but not defined"
done

# The restore: the console program installed by the package, after the files,
# its rollback (0x100) scheduled before it, the defaults file after it.
[ "${type[LumaretRestore]:-}" = 3090 ] || fail "LumaretRestore is of type '${type[LumaretRestore]:-}', not 3090 (an installed program, deferred, not impersonated, its exit code checked)"
[ "${source[LumaretRestore]}" = LumaretCliExe ] || fail "LumaretRestore runs ${source[LumaretRestore]}, not lumaret-cli.exe"
[[ "${target[LumaretRestore]}" == "restore --types [RESTORE] --scope machine "* ]] || fail "LumaretRestore runs '${target[LumaretRestore]}'"
[ "${condition[LumaretRestore]}" = 'NOT Installed AND RESTORE' ] || fail "LumaretRestore runs when '${condition[LumaretRestore]}'"
before InstallFiles LumaretRestore
before LumaretRestore LumaretDefaultsFile
[[ "${target[LumaretDefaultsFile]}" == "export --defaults-xml "*" --types [RESTORE]" ]] || fail "LumaretDefaultsFile runs '${target[LumaretDefaultsFile]}'"
rollbacks=0 takebacks=0
for action in "${!type[@]}"; do
    case "$action" in
    LumaretRestoreRollback*)
        rollbacks=$((rollbacks + 1))
        has_bits "${type[$action]}" 0x100 || fail "$action is not a rollback action (type ${type[$action]})"
        before InstallFiles "$action"
        before "$action" LumaretRestore
        ;;
    LumaretTakeBack*)
        takebacks=$((takebacks + 1))
        has_bits "${type[$action]}" 0x100 && fail "$action runs only at a rollback"
        [[ "${condition[$action]}" == 'REMOVE~="ALL"'* ]] || fail "$action runs when '${condition[$action]}'"
        before "$action" RemoveFiles
        ;;
    esac
    [[ "${target[$action]}" != *reg.exe* ]] || [[ "${target[$action]}" == *' import "[INSTALLDIR]before-restore.reg"'* ]] ||
        fail "$action runs '${target[$action]}'"
done
[ $rollbacks -ge 1 ] || fail "no rollback action undoes the restore of a failed installation"
[ $takebacks -ge 1 ] || fail "no action takes the restore back at the uninstall"

# A major upgrade: the older product removed before this one is installed; an
# older package refused with a message.
before InstallValidate RemoveExistingProducts
before RemoveExistingProducts InstallInitialize
table Upgrade | grep -q $'\tWIX_UPGRADE_DETECTED$' || fail "no Upgrade row finds an older version"
grep -qx $'NOT WIX_DOWNGRADE_DETECTED\tA newer version of Lumaret is already installed. Uninstall it first to install this older version.' \
    <<<"$(table LaunchCondition)" || fail "no launch condition refuses a downgrade with its message"

grep -qx $'NOT (RESTORE >< " " OR RESTORE >< "\t")\tRESTORE takes a list of file types without spaces, such as RESTORE=jpeg,png,gif.' \
    <<<"$(table LaunchCondition)" ||
    fail "no launch condition refuses a RESTORE with a space or a tab, which would add options to the restore"

declare -A property
while IFS=$'\037' read -r name value; do property[$name]=$value; done < <(rows Property)
[ "${property[ALLUSERS]:-}" = 1 ] || fail "not a per-machine package (ALLUSERS '${property[ALLUSERS]:-}')"
[ "${property[Manufacturer]:-}" = Morvane ] || fail "the maker is '${property[Manufacturer]:-}'"
[ "${property[ARPNOMODIFY]:-}" = 1 ] || fail "Add/Remove Programs offers a change the package has no interface for"
for public in RESTORE DEFAULTS; do
    [[ ";${property[SecureCustomProperties]:-};" == *";$public;"* ]] || fail "$public is not handed to the installing service (SecureCustomProperties)"
done
grep -q $'^DefaultsPolicy\t.*\t(RESTORE AND DEFAULTS="1") OR REMOVE~="ALL"\t' <<<"$(table Component)" ||
    fail "the policy value's component is not conditioned on DEFAULTS=1 and a RESTORE"
grep -q $'^StartMenuShortcut\tProgramMenuFolder\tLumaret\tWindow\t\\[#LumaretExe\\]\t' <<<"$(table Shortcut)" ||
    fail "the Start-menu shortcut does not name lumaret.exe"

# The architecture: the platform the package declares, its program folder and
# 64-bit components (0x100) only in the x64 package.
case "$arch" in
x64) platform=x64 folder=ProgramFiles64Folder bits=256 ;;
x86) platform=Intel folder=ProgramFilesFolder bits=0 ;;
*) fail "unknown architecture $arch" ;;
esac
msiinfo suminfo "$msi" | grep -qx "Template: $platform;1033" || fail "the package does not declare the platform $platform"
grep -qx $'INSTALLDIR\t'"$folder"$'\tLumaret' <<<"$(table Directory)" || fail "INSTALLDIR is not Lumaret in $folder"
while IFS=$'\037' read -r component _ _ attributes _; do
    [ $((attributes & 256)) = $bits ] || fail "the component $component has the attributes $attributes"
done < <(rows Component)
echo "msi tables $(basename "$msi"): sequences, actions, upgrade, properties and $arch folder as expected"

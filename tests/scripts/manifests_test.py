#!/usr/bin/env python3
"""The winget and Scoop manifests the package target wrote, parsed back and
checked field by field against the release files beside them: the version,
each file's download address and SHA-256, the installer package's
ProductCode and codes as its tables hold them, the silent switches, and the
programs the portable zip and Scoop name, looked up inside the zip.
    manifests_test.py <manifests folder> <version> <download url> <release file>...
"""
import hashlib
import json
import os
import subprocess
import sys
import zipfile

import yaml

manifests, version, url = sys.argv[1:4]
files = {os.path.basename(path): path for path in sys.argv[4:]}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def sha256(name):
    with open(files[name], "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def msi_properties(name):
    table = subprocess.run(["msiinfo", "export", files[name], "Property"], check=True, capture_output=True,
                           text=True).stdout
    return dict(line.split("\t", 1) for line in table.replace("\r", "").splitlines()[3:] if "\t" in line)


def zip_names(name):
    with zipfile.ZipFile(files[name]) as z:
        return set(z.namelist())


def release_file(address):
    """The release file a download address names, or None."""
    prefix = url + "/"
    check(address.startswith(prefix), f"{address} is not under {prefix}")
    name = address[len(prefix):]
    check(name in files, f"{address} names no release file ({sorted(files)})")
    return name if name in files else None


winget = os.path.join(manifests, "winget")
documents = {}
for kind, file_name in [("version", "Morvane.Lumaret.yaml"), ("defaultLocale", "Morvane.Lumaret.locale.en-US.yaml"),
                        ("installer", "Morvane.Lumaret.installer.yaml")]:
    with open(os.path.join(winget, file_name), encoding="utf-8") as f:
        document = yaml.safe_load(f)
    documents[kind] = document
    check(document["ManifestType"] == kind, f"{file_name}: ManifestType {document['ManifestType']}")
    check(document["PackageIdentifier"] == "Morvane.Lumaret", f"{file_name}: PackageIdentifier")
    check(document["PackageVersion"] == version, f"{file_name}: PackageVersion {document['PackageVersion']!r}")
    check(document["ManifestVersion"] == "1.6.0", f"{file_name}: ManifestVersion")
check(documents["version"]["DefaultLocale"] == documents["defaultLocale"]["PackageLocale"] == "en-US", "the locales")
check(documents["defaultLocale"]["Publisher"] == "Morvane", "the publisher")
check(documents["defaultLocale"]["PackageName"] == "Lumaret", "the package name")

listed = set()
for installer in documents["installer"]["Installers"]:
    name = release_file(installer["InstallerUrl"])
    if name is None:
        continue
    listed.add(name)
    check(installer["InstallerSha256"] == sha256(name).upper(), f"winget: the SHA-256 of {name}")
    if name.endswith(".msi"):
        properties = msi_properties(name)
        arch = name[:-len(".msi")].rsplit("-", 1)[1]
        check(installer["Architecture"] == arch, f"winget: the architecture of {name}")
        check(installer["InstallerType"] == "msi", f"winget: the type of {name}")
        check(installer["Scope"] == "machine", f"winget: the scope of {name}")
        check(installer["ProductCode"] == properties["ProductCode"], f"winget: the ProductCode of {name}")
        check(installer["InstallerSwitches"]["Silent"] == "/qn", f"winget: the silent switch of {name}")
        [entry] = installer["AppsAndFeaturesEntries"]
        check(entry["ProductCode"] == properties["ProductCode"], f"winget: the entry's ProductCode of {name}")
        check(entry["UpgradeCode"] == properties["UpgradeCode"], f"winget: the UpgradeCode of {name}")
        check(entry["DisplayVersion"] == properties["ProductVersion"], f"winget: the DisplayVersion of {name}")
        check(entry["Publisher"] == properties["Manufacturer"], f"winget: the entry's publisher of {name}")
    else:
        check(installer["InstallerType"] == "zip" and installer["NestedInstallerType"] == "portable",
              f"winget: {name} is not a portable zip")
        check(installer["Architecture"] == {"win64": "x64", "win32": "x86"}[name[:-4].rsplit("-", 1)[1]],
              f"winget: the architecture of {name}")
        [nested] = installer["NestedInstallerFiles"]
        check(nested["PortableCommandAlias"] == "lumaret-cli", f"winget: the command alias of {name}")
        check(nested["RelativeFilePath"].replace("\\", "/") in zip_names(name),
              f"winget: {nested['RelativeFilePath']} is not in {name}")
check(listed == set(files), f"winget lists {sorted(listed)}, not every release file {sorted(files)}")

with open(os.path.join(manifests, "scoop", "lumaret.json"), encoding="utf-8") as f:
    scoop = json.load(f)
check(scoop["version"] == version, f"scoop: version {scoop['version']!r}")
zips = {name for name in files if name.endswith(".zip")}
scooped = set()
for arch, entry in scoop["architecture"].items():
    name = release_file(entry["url"])
    if name is None:
        continue
    scooped.add(name)
    check(arch == {"win64": "64bit", "win32": "32bit"}[name[:-4].rsplit("-", 1)[1]], f"scoop: {name} under {arch}")
    check(entry["hash"] == sha256(name), f"scoop: the SHA-256 of {name}")
    inside = zip_names(name)
    check(f"{entry['extract_dir']}/{scoop['bin']}" in inside, f"scoop: bin {scoop['bin']} is not in {name}")
    for target, _ in scoop["shortcuts"]:
        check(f"{entry['extract_dir']}/{target}" in inside, f"scoop: the shortcut's {target} is not in {name}")
check(scoop["bin"] == "lumaret-cli.exe", "scoop: bin")
check([s[0] for s in scoop["shortcuts"]] == ["lumaret.exe"], "scoop: the shortcut to the window")
check(scooped == zips, f"scoop lists {sorted(scooped)}, not every zip {sorted(zips)}")

if failures:
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    sys.exit(1)
print(f"manifests of {', '.join(sorted(files))}: fields and hashes as the files are")

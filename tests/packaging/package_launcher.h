#pragma once

#include <filesystem>

#include "harness/native_launcher.h"

// The package unpacked into the folder as dpkg would install it; returns /usr there.
std::filesystem::path unpackPackage(const std::filesystem::path& folder);

// The program as the package installs it, unpacked on first use for the whole test process.
const Launcher& installedPackage();

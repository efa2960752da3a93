#pragma once

// What the desktop knows the window by, beyond its title: its class, which a desktop entry's
// StartupWMClass names, as instance and class.
constexpr const char* windowInstance = "skelvane";
constexpr const char* windowClass = "Skelvane";

// Gives the window its class, its process and its icon where the toolkit draws through X11,
// which tie it to its menu entry and its icon in a desktop shell; freeglut names none of them.
// Elsewhere it does nothing: on Windows the icon is the exe's, which freeglut's window class takes.
void nameTheWindow();

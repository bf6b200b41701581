// The desktop's UI font for the app's pages: GTK's gtk-font-name (which follows the XSETTINGS
// Gtk/FontName of the desktop) as the custom property --desktop-font, in a user style sheet
// that a window's page has before its first layout. A page that sets its text in
// var(--desktop-font, ...) draws in the desktop's font; without the sheet it keeps its own stack.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace skydrift::linux_shell {

// The families of GTK's UI font now ("Cantarell" of "Cantarell 11"); empty when GTK names none.
// Main thread.
std::string desktop_font_families();

// The style sheet that gives `families` (a comma-separated list) to the page, with sans-serif
// after them; empty when there is no family.
std::string desktop_font_sheet(std::string_view families);

// Adds the sheet of the desktop's font now to a window's content manager. Main thread.
void add_desktop_font(WebKitUserContentManager* content);

}  // namespace skydrift::linux_shell

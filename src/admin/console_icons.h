// Pictures of the console: action icons from the desktop's icon theme (Breeze when the desktop names
// none), and the status picture, tray frames and program icon, drawn so they exist on every desktop.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <vector>

namespace orvanta::console {

// Makes Breeze the fallback theme, so icons resolve where the desktop sets no theme (or offscreen).
void UseFallbackIconTheme();
// The theme icon themeName, else the style's standard pixmap.
QIcon ThemeIcon(const char* themeName, QStyle::StandardPixmap fallback);
// The 21×21 status picture: a green light while the service runs, a grey one while stopped.
QPixmap StatusPicture(bool running);
// The frames of the tray animation (the program icon with a turning arc).
std::vector<QIcon> TrayFrames();
QIcon ProgramIcon();
// Names the button a tool bar shows when its items do not fit ("更多"), for screen readers.
void NameOverflowButton(QWidget* toolBar);

}  // namespace orvanta::console

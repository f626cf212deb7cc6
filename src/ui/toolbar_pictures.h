// The pictures of the window's picture buttons. They are the program's own, not the desktop
// icon theme's: looking a name up in a theme reads the theme's index (tens of kilobytes, parsed
// at every start) before the window can show, and a theme's "document-save" is seldom a page
// going to a disk. Each icon carries a disabled look (Qt derives it from the normal picture), and
// each is drawn or read when it is first painted (DeferredIcon).
#pragma once

#include <QIcon>

QIcon SaveReportPicture();  // a page going to a disk, drawn 16 x 16
QIcon PrintPicture();       // a printer, drawn 16 x 16
QIcon ClosePicture();       // the standard close picture of Qt's own style

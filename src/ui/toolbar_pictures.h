// The pictures of the two toolbar buttons: the desktop theme's icons where the theme has them,
// drawn ones otherwise. Either way the icon carries a disabled look (Qt derives it from the
// normal picture).
#pragma once

#include <QIcon>

QIcon SaveReportPicture();  // a page going to a disk
QIcon PrintPicture();       // a printer

// The drawn pictures themselves, 16 x 16.
QIcon DrawnSaveReportPicture();
QIcon DrawnPrintPicture();

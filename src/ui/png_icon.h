// Icons read from PNG files as PNG. QIcon::addFile lets Qt's image reader guess each file's
// format, which loads every image format plugin installed (GIF, ICO, JPEG with libjpeg, ...)
// to ask it; the window's icons are all PNG and need none of them.
#pragma once

#include <QIcon>
#include <QStringList>

// An icon holding every picture of `files` that reads as PNG; a file that does not is left out.
QIcon PngIcon(const QStringList& files);

/*
 * Decodes the listed files in order and gathers their pictures into one icon.
 */
#include "ui/png_icon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

// Call it only once the QGuiApplication exists, as QPixmap needs one.
QIcon PngIcon(const QStringList& files) {
  QIcon icon;
  for (const QString& file : files) {
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);  // PNG it is: no plugin is asked
    const QImage picture = reader.read();
    // A failed read returns a null image; when no file reads, the icon returned is null and no
    // error is raised.
    if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
  }
  return icon;
}

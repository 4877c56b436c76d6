#include "ui/WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui {

namespace {
const QString kFamily = QStringLiteral("Tahoma");

void registerTahoma()
{
    static const bool done = [] {
        if (QFontDatabase::families().contains(kFamily, Qt::CaseInsensitive))
            return true;
        for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        return true;
    }();
    (void)done;
}
} // namespace

QFont windowFont(int pixelHeight, bool bold)
{
    registerTahoma();
    QFont f(kFamily);
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}

} // namespace ui

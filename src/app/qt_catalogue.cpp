#include "qt_catalogue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace monitor {

bool install_qt_catalogue(QCoreApplication& app)
{
    // The window speaks Chinese whatever the machine's locale; qt_zh_CN
    // takes in qtbase_zh_CN and the other modules' catalogues.
    auto* catalogue = new QTranslator(&app);
    if (!catalogue->load(
            QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete catalogue;
        return false;
    }
    return QCoreApplication::installTranslator(catalogue);
}

}  // namespace monitor

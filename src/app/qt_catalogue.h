#pragma once

class QCoreApplication;

namespace monitor {

// Qt's own texts (the standard menus, buttons and dialogs) in the window's
// language, from the catalogue Qt installs beside itself. False, and Qt
// speaks English, where the catalogue is missing.
bool install_qt_catalogue(QCoreApplication& app);

}  // namespace monitor

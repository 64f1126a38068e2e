#include "launch/platform_services.h"

#include <QApplication>
#include <QMessageBox>

namespace zendrix {

PlatformServices systemServices()
{
    PlatformServices services;
    services.showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                        QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    services.startProcess = [](const QString&) {
        return false;
    };
    return services;
}

} // namespace zendrix

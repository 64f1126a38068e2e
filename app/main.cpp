#include "app/main_window.h"
#include "launch/platform_services.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zendrix"));

    zendrix::ZendrixForm window(zendrix::systemServices());
    window.show();
    return QApplication::exec();
}

#include "app/main_window.h"

namespace zendrix {

ZendrixForm::ZendrixForm(PlatformServices services, QWidget* parent)
    : QMainWindow(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("ZendrixForm"));
}

} // namespace zendrix

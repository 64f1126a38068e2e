#pragma once

#include "launch/platform_services.h"

#include <QMainWindow>

namespace zendrix {

class ZendrixForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit ZendrixForm(PlatformServices services, QWidget* parent = nullptr);

private:
    PlatformServices m_services;
};

} // namespace zendrix

#pragma once

// The main window. How data flows from the controls to the command line:
//
//   controls (the widgets built from the control table; they hold all the program's state)
//     -> readControls(): a plain ControlReadings snapshot, taken when a button is pressed
//     -> launch/: the switch tables fill the switch slots, the slots join into the option
//        string, and the command line is "executable ROM-name options"
//     -> PlatformServices: startProcess runs it ("Start Game", from the emulator's folder,
//        with the ROM folder and file in its environment) or showMessage shows it ("Show Config")
//
// The two browser groups keep their drive, folder and file lists in step on their own; the
// window reads the selected file names and the folders of the two file lists. Nothing is kept
// between button presses.

#include "launch/control_readings.h"
#include "launch/platform_services.h"

#include <QMainWindow>

namespace zendrix {

class ZendrixForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit ZendrixForm(PlatformServices services, QWidget* parent = nullptr);

    // What the option controls and the two file lists hold right now.
    ControlReadings readControls() const;

private:
    void createControls();
    void createBrowserGroups();
    void createMenus();
    void connectCommands();
    void placeWindow();

    void openAbout();

    template <typename Control> Control* control(QStringView name) const;

    PlatformServices m_services;
    QHash<QString, QWidget*> m_controls;
};

} // namespace zendrix

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window. How data flows from the controls to the command line:
//
//   controls (the widgets built from the control table; they hold all the program's state)
//     -> readControls(): a plain ControlReadings snapshot, taken when a button is pressed
//     -> launch/: the switch tables fill the switch slots, the slots join into the option
//        string, and the command line is "executable ROM-name options"
//     -> PlatformServices: startProcess runs the executable with the ROM name as one argument
//        and the switches after it ("Start Game", from the emulator's folder, with the ROM folder
//        and file in its environment), or showMessage shows the line ("Show Config") or why a
//        ROM name is refused
//
// Picking an emulator that is reached through zendrix-mame (launch/adapter_route.h) shows the
// machines' titles kept in the cache for that emulator (machines/caches.h) or, when none are,
// asks the adapter for them in the background (machines/titles_request.h) and keeps its answer in
// the cache; the ROM file list shows them. Until they arrive there are none. The same pick has
// the ROM folder shown audited (app/rom_audit.h): each row's verdict, from the cache or from the
// adapter, follows its title.
//
// The two browser groups keep their drive, folder and file lists in step on their own; the
// window reads the selected file names and the folders of the two file lists. Nothing is kept
// between button presses.
//
// The window's thread makes no file-system call: the groups read their folders and the volumes
// on their readers' threads (browse/folder_reader.h), and the checks of a picked emulator and the
// start of a game run on the window's work queue (browse/work_queue.h), their results handed
// back in the order they were asked for. What comes back while a message box is open waits until
// it is dismissed. The window waits 50 ms at most for its first folder, so that it opens with its
// lists filled.

#include "browse/folder_reader.h"
#include "launch/adapter_route.h"
#include "launch/control_readings.h"
#include "launch/platform_services.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QPushButton;
class QScrollBar;

namespace zendrix {

class BrowserGroup;
class DirectoryList;
class DriveList;
class FileList;
class MachineTitles;
class RomAudit;
class TitlesRequest;
class WorkQueue;
struct OptionControl;
struct PadTargets;

// The window is named "ZendrixForm", as its controls are named, by its object name.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The browser groups read folders and volumes from `sources`, off the window's thread. The
    // services' process start is called off it too.
    explicit MainWindow(PlatformServices services, const ReadingSources& sources = {},
                        QWidget* parent = nullptr);
    // Waits, at most the services' auditKeepLimit, for the audit's verdicts to be written.
    ~MainWindow() override;

    // What the option controls and the two file lists hold right now.
    ControlReadings readControls() const;

    // What a game pad works besides the focused control (app/pad_navigation.h).
    PadTargets padTargets() const;

    // The audit of the ROM folder shown.
    const RomAudit* romAudit() const { return m_audit; }

    // Whether everything handed off (reads, checks, starts) has come back and been shown.
    bool isSettled() const;

signals:
    // The window has become settled.
    void settled();

protected:
    // The audit's verdicts found so far are handed to the work queue to be kept.
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createBrowserGroups(const ReadingSources& sources);
    void createMenus();
    void connectCommands();
    void placeWindow();

    void openAbout();
    void emulatorPicked();
    void titlesAnswered(std::shared_ptr<const MachineTitles> titles);
    void startPressed();
    // Holds what comes back off the window's thread while a message box is open.
    void holdResults(bool held);
    void tellReadFailure(const BrowserGroup* group, const QString& message,
                         const QString& lostFolder);
    void checkSettled();

    // An option control of the switch tables and its widget: a drop-down box, or the check box
    // or option button.
    struct OptionWidget
    {
        const OptionControl* option;
        QComboBox* dropDown = nullptr;
        QAbstractButton* button = nullptr;
    };

    // The controls the window works with, resolved by name and kind once the control table has
    // built them.
    struct Controls
    {
        QPushButton* startGame;
        QPushButton* showConfig;
        QPushButton* about;
        QPushButton* exit;
        QScrollBar* volume;
        DriveList* emulatorDrive;
        DirectoryList* emulatorFolder;
        FileList* emulatorFiles;
        DriveList* romDrive;
        DirectoryList* romFolder;
        FileList* romFiles;
        std::vector<OptionWidget> options;
    };
    static Controls resolveControls(const QHash<QString, QWidget*>& built);

    PlatformServices m_services;
    Controls m_controls;
    std::vector<BrowserGroup*> m_groups;
    WorkQueue* m_work;
    TitlesRequest* m_titles;
    RomAudit* m_audit = nullptr;
    // The emulator whose titles the ROM list shows or is waiting for; empty before a pick.
    QString m_titlesOf;
    // Its route and key, which its answer is kept under; no route for another program.
    std::optional<AdapterRoute> m_titlesRoute;
    QByteArray m_titlesKey;
    // The check of the emulator picked last, under way; 0 for none.
    quint64 m_routeCheck = 0;
    int m_holds = 0;
    // Folders whose going one group has told while the other still showed them.
    QStringList m_lostFoldersTold;
};

} // namespace zendrix

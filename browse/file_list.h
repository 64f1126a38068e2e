#pragma once

#include <QListWidget>

namespace zendrix {

// The files of one folder, hidden and system files excepted.
class FileList : public QListWidget
{
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    QString folder() const;
    // Lists the files of `folder`, none of them selected.
    void setFolder(const QString& folder);
    // The selected file's name without its folder; empty when none is selected.
    QString selectedFileName() const;

private:
    QString m_folder;
};

} // namespace zendrix

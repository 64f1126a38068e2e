#pragma once

#include <QListView>

class QStringListModel;

namespace zendrix {

// The files of one folder, hidden and system files excepted, in natural order (see
// natural_order.h). Built to stay quick on folders of a hundred thousand files: the names live in
// one string list and every row has the same height, so the view never measures them one by one.
class FileList : public QListView
{
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    QString folder() const;
    // Lists the files of `folder`, none of them selected. When the folder cannot be read the
    // list is left empty, readFailed() is emitted and false is returned.
    bool setFolder(const QString& folder);
    // The selected file's name without its folder; empty when none is selected.
    QString selectedFileName() const;
    // The names listed, in the order shown.
    QStringList fileNames() const;

signals:
    void readFailed(const QString& folder, const QString& reason);

private:
    QStringListModel* m_names;
    QString m_folder;
};

} // namespace zendrix

#pragma once

#include <QListWidget>

namespace zendrix {

// The folders along and directly below one path. Its value is that path.
class DirectoryList : public QListWidget
{
    Q_OBJECT

public:
    explicit DirectoryList(QWidget* parent = nullptr);

    QString path() const;
    // Shows `path`; emits changed() before returning when the path changed.
    void setPath(const QString& path);

signals:
    void changed();

private:
    QString m_path;
};

} // namespace zendrix

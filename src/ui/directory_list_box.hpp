// TDirectoryListBox: the current drive's root, each directory down to the
// current one, and the current one's subdirectories, indented with folder
// glyphs. A double click or Enter opens an entry; a single click only selects.
// Every change of the current directory makes it the working directory.
#pragma once

#include <QListWidget>
#include <QStringList>

#include <map>

namespace diskorra::ui {

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    // Starts on the working directory, on the drive that holds it.
    explicit TDirectoryListBox(QWidget* parent);

    // Full path, without a trailing separator except for a root.
    QString directory() const { return directory_; }
    QString drive() const { return drive_; }

    // Opens path (absolute or relative to the working directory); false, and
    // nothing changes, when it is not a directory that can be entered.
    bool setDirectory(const QString& path);
    // Moves to the directory last shown on drive, else to its root.
    bool setDrive(const QString& drive);
    // Reads the directories again; the current directory stays.
    void reread();

    // The longest of drives that holds path (drives are roots such as "/", "/mnt/usb" or "C:\\"),
    // else the path's own root.
    static QString driveOf(const QString& path, const QStringList& drives);

    static constexpr int kItemHeight = 16;
    static constexpr int kIndent = 8;
    static constexpr int kPathRole = Qt::UserRole;
    static constexpr int kLevelRole = Qt::UserRole + 1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void openItem(const QListWidgetItem* item);
    void addEntry(const QString& text, const QString& path, int level, bool open);

    QStringList drives_;
    QString drive_;
    QString directory_;
    std::map<QString, QString> lastOnDrive_;
};

} // namespace diskorra::ui

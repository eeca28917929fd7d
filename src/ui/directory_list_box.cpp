// The directory list: its entries, opening them, and the drive it is on.
#include "ui/directory_list_box.hpp"

#include "host/fs.hpp"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdint>

namespace diskorra::ui {

namespace {

// Shifts each entry right by its depth and gives every row the list's item height.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(indentOf(index), 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + indentOf(index), TDirectoryListBox::kItemHeight};
    }

private:
    static int indentOf(const QModelIndex& index) {
        return index.data(TDirectoryListBox::kLevelRole).toInt() * TDirectoryListBox::kIndent;
    }
};

// Paths here are the host's: '\\' between names and drive letters on Windows, '/' on POSIX.
const QChar kSeparator = QLatin1Char(fs::separator());
#ifdef _WIN32
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

// A root ("/", "C:\\") already ends with its separator.
bool holds(const QString& root, const QString& path) {
    if (root.endsWith(kSeparator)) return path.startsWith(root, kNameCase);
    return path.compare(root, kNameCase) == 0 || path.startsWith(root + kSeparator, kNameCase);
}

QString childPath(const QString& dir, const QString& name) {
    return dir.endsWith(kSeparator) ? dir + name : dir + kSeparator + name;
}

// The host's hidden directories: names starting with a dot, and on Windows those with the hidden attribute.
bool hidden(const QString& path, const std::string& name) {
    if (name.front() == '.') return true;
#ifdef _WIN32
    constexpr std::uint8_t kHiddenAttribute = 0x02;
    const auto attributes = fs::getAttributes(path.toStdString());
    return attributes && (*attributes & kHiddenAttribute);
#else
    (void)path;
    return false;
#endif
}

// A path's own root: "/", or on Windows "C:\\", or a network share ("\\\\server\\share").
QString rootOf(const QString& path) {
#ifdef _WIN32
    const QString network(2, kSeparator);
    if (path.startsWith(network)) {
        const qsizetype server = path.indexOf(kSeparator, network.size());
        const qsizetype share = server < 0 ? -1 : path.indexOf(kSeparator, server + 1);
        return share < 0 ? path : path.left(share);
    }
#endif
    return path.left(path.indexOf(kSeparator) + 1);
}

} // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    for (const std::string& point : fs::mountPoints()) drives_ << QString::fromStdString(point);
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    setIconSize(QSize(14, 14));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDirectory(QString::fromStdString(fs::currentDirectory()));
}

QString TDirectoryListBox::driveOf(const QString& path, const QStringList& drives) {
    // Without a drive that holds it, the path's own root.
    QString best = rootOf(path);
    for (const QString& drive : drives)
        if (holds(drive, path) && drive.size() > best.size()) best = drive;
    return best;
}

bool TDirectoryListBox::setDirectory(const QString& path) {
    const QString full =
        QDir::toNativeSeparators(QDir::cleanPath(QString::fromStdString(fs::absolutePath(path.toStdString()))));
    if (!fs::directoryExists(full.toStdString()) || !fs::setCurrentDirectory(full.toStdString())) return false;
    // A directory inside the current drive keeps it, so the walk can go back up to its root.
    if (drive_.isEmpty() || !holds(drive_, full)) drive_ = driveOf(full, drives_);
    directory_ = full;
    lastOnDrive_[drive_] = full;
    reread();
    return true;
}

bool TDirectoryListBox::setDrive(const QString& drive) {
    const auto last = lastOnDrive_.find(drive);
    const QString previousDrive = drive_;
    drive_ = drive;
    if (last != lastOnDrive_.end() && setDirectory(last->second)) return true;
    if (setDirectory(drive)) return true;
    drive_ = previousDrive;
    return false;
}

void TDirectoryListBox::reread() {
    clear();
    addEntry(drive_, drive_, 0, true);
    QString path = drive_;
    int level = 1;
    for (const QString& part : directory_.mid(drive_.size()).split(kSeparator, Qt::SkipEmptyParts)) {
        path = childPath(path, part);
        addEntry(part, path, level++, true);
    }
    const int currentRow = count() - 1;

    QStringList names;
    if (const auto entries = fs::listDirectory(directory_.toStdString())) {
        for (const fs::DirEntry& entry : *entries) {
            const QString name = QString::fromStdString(entry.name);
            if (entry.kind == fs::EntryKind::Directory && !hidden(childPath(directory_, name), entry.name)) names << name;
        }
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : names) addEntry(name, childPath(directory_, name), level, false);
    setCurrentRow(currentRow);
}

void TDirectoryListBox::addEntry(const QString& text, const QString& path, int level, bool open) {
    auto* item = new QListWidgetItem(style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon),
                                     text, this);
    item->setData(kPathRole, path);
    item->setData(kLevelRole, level);
}

void TDirectoryListBox::openItem(const QListWidgetItem* item) {
    if (!item) return;
    const QString path = item->data(kPathRole).toString(); // the item goes when the list is re-read
    setDirectory(path);
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (const QListWidgetItem* item = itemAt(event->position().toPoint())) {
            openItem(item);
            return;
        }
    }
    QListWidget::mouseDoubleClickEvent(event);
}

} // namespace diskorra::ui

// The list behind a drop-down of a table editor: the names of another table's rows with their keys, read
// by a SELECT of (key, name) or (name, key) columns, or a fixed list of texts with the numbers stored.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvanta {
class TSqliteDataBase;
}

namespace orvanta::console {

// Thread-safety: a widget-thread object; Reload reads the database in a read transaction of its own.
class TLookupList {
public:
    struct TItem {
        QString Text;
        long long Key = 0;
    };

    // A list read by sql: keyColumn and textColumn name the result's columns.
    TLookupList(orvanta::TSqliteDataBase& database, QString sql, QString keyColumn, QString textColumn);
    // A fixed list: the texts in order with the numbers given.
    explicit TLookupList(std::vector<TItem> items);

    // Reads the list again (a fixed list stays as it is); raises ESQLite3 when the SELECT fails.
    void Reload();
    const std::vector<TItem>& Items() const { return Items_; }
    // The text shown for key, or nullopt when the list has no such row.
    std::optional<QString> TextOf(long long key) const;
    // The key column's title and the text column's title, for the drop-down's header.
    QStringList Titles;

private:
    orvanta::TSqliteDataBase* Database_ = nullptr;
    QString Sql_, KeyColumn_, TextColumn_;
    std::vector<TItem> Items_;
};

}  // namespace orvanta::console

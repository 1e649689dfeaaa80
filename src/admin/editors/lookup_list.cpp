/*
 * Holds a drop-down's (text, key) items, either given once or read again by Reload from a SELECT
 * on the database.
 */
#include "admin/editors/lookup_list.h"

#include "storage/database_base.h"
#include "storage/read_transaction.h"

namespace orvanta::console {

TLookupList::TLookupList(orvanta::TSqliteDataBase& database, QString sql, QString keyColumn, QString textColumn)
    : Database_(&database), Sql_(std::move(sql)), KeyColumn_(std::move(keyColumn)), TextColumn_(std::move(textColumn)) {}

TLookupList::TLookupList(std::vector<TItem> items) : Items_(std::move(items)) {}

void TLookupList::Reload() {
    // A fixed list has no database, so Reload leaves its items as given.
    if (!Database_) return;
    std::vector<TItem> items;
    orvanta::TReadTransaction read(*Database_);
    auto table = read.Connection().Query(Sql_.toStdString(), {});
    // An empty result clears the list.
    if (table->RowCount() == 0) {
        Items_.clear();
        return;
    }
    // Both column names are upper-cased before the lookup, so "Name" is looked up as "NAME".
    const int key = table->ColumnIndex(KeyColumn_.toUpper().toStdString());
    const int text = table->ColumnIndex(TextColumn_.toUpper().toStdString());
    for (; !table->AtEnd(); table->MoveNext())
        items.push_back({QString::fromStdString(table->ReadTextOrEmpty(text)), table->ReadInteger(key)});
    read.Commit();
    // Items are replaced only after every row is read, so a SELECT that raises leaves the previous
    // list in place.
    Items_ = std::move(items);
}

// A linear scan, so with duplicate keys the first item in list order gives the text.
std::optional<QString> TLookupList::TextOf(long long key) const {
    for (const TItem& item : Items_)
        if (item.Key == key) return item.Text;
    return std::nullopt;
}

}  // namespace orvanta::console

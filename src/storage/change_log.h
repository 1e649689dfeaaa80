// The edits an operator has made in a table editor and not yet applied: inserted rows under
// provisional keys, changed fields of existing rows, deleted rows. TQueryDataset::Apply writes them all
// or none.
#pragma once

#include <string>
#include <vector>

#include "storage/query_value.h"

namespace orvanta {

// A value of a dataset field, by the field's name.
// Thread-safety: a plain value.
struct TFieldValue {
    std::string Field;
    TQueryValue Value;
    bool operator==(const TFieldValue&) const = default;
};
using TFieldValues = std::vector<TFieldValue>;

enum class TChangeKind { Insert, Update, Delete };

// Thread-safety: a plain value.
struct TRowChange {
    TChangeKind Kind = TChangeKind::Insert;
    long long ProvisionalKey = 0;  // inserts: -1, -2, ... standing for the key the engine will give
    TFieldValues Key;     // updates and deletes: the row's key fields as they are in the database now
    TFieldValues Values;  // inserts: the fields given; updates: only the fields changed
    bool operator==(const TRowChange&) const = default;
};

// The changes in the order they were made, which is the order they are applied in (so a row deleted
// before another takes its unique name applies cleanly). Edits of a row inserted in this log go into
// its insert, and deleting it drops the insert: neither has anything to find in the database yet.
// Thread-safety: a plain value; one thread at a time.
class TChangeLog {
public:
    // Returns the row's provisional key (negative, never reused by this log).
    long long Insert(TFieldValues values);
    // Sets fields of a pending insert; throws std::out_of_range for an unknown provisional key.
    void UpdateInserted(long long provisionalKey, const TFieldValues& changed);
    // Drops a pending insert; throws std::out_of_range for an unknown provisional key.
    void DeleteInserted(long long provisionalKey);
    void Update(TFieldValues key, TFieldValues changed);
    void Delete(TFieldValues key);

    const std::vector<TRowChange>& Changes() const { return Changes_; }
    [[nodiscard]] bool Empty() const { return Changes_.empty(); }
    int Count() const { return static_cast<int>(Changes_.size()); }
    // Forgets every change (the operator's cancel, or after an apply).
    void Clear() { Changes_.clear(); }
    bool operator==(const TChangeLog&) const = default;

private:
    std::vector<TRowChange>::iterator FindInsert(long long provisionalKey);

    std::vector<TRowChange> Changes_;
    long long NextProvisionalKey_ = -1;
};

}  // namespace orvanta

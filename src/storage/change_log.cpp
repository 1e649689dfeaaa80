/*
 * Holds the pending edits in one vector in the order they were made. Inserts get negative
 * provisional keys, and later edits of a pending insert are merged into it or remove it instead of
 * being appended.
 */
#include "storage/change_log.h"

#include <algorithm>
#include <stdexcept>

namespace orvanta {

long long TChangeLog::Insert(TFieldValues values) {
    // Post-decrement gives -1, then -2, and so on; keys of dropped inserts are not handed out
    // again.
    const long long key = NextProvisionalKey_--;
    Changes_.push_back(TRowChange{TChangeKind::Insert, key, {}, std::move(values)});
    return key;
}

std::vector<TRowChange>::iterator TChangeLog::FindInsert(long long provisionalKey) {
    auto found = std::find_if(Changes_.begin(), Changes_.end(), [&](const TRowChange& change) {
        return change.Kind == TChangeKind::Insert && change.ProvisionalKey == provisionalKey;
    });
    if (found == Changes_.end())
        throw std::out_of_range("no pending insert with the provisional key " + std::to_string(provisionalKey));
    return found;
}

void TChangeLog::UpdateInserted(long long provisionalKey, const TFieldValues& changed) {
    TFieldValues& values = FindInsert(provisionalKey)->Values;
    // Merges by field name: insert {Name=A} then UpdateInserted {Name=B, NO=3} leaves {Name=B,
    // NO=3}.
    for (const TFieldValue& each : changed) {
        auto same = std::find_if(values.begin(), values.end(),
                                 [&](const TFieldValue& value) { return value.Field == each.Field; });
        if (same == values.end()) {
            values.push_back(each);
        } else {
            same->Value = each.Value;
        }
    }
}

void TChangeLog::DeleteInserted(long long provisionalKey) { Changes_.erase(FindInsert(provisionalKey)); }

// Updates of existing rows are not merged; each one is appended as its own change.
void TChangeLog::Update(TFieldValues key, TFieldValues changed) {
    Changes_.push_back(TRowChange{TChangeKind::Update, 0, std::move(key), std::move(changed)});
}

void TChangeLog::Delete(TFieldValues key) {
    Changes_.push_back(TRowChange{TChangeKind::Delete, 0, std::move(key), {}});
}

}  // namespace orvanta

#include "host/main_database_setup.h"

#include <exception>

namespace orvanta {

void PrepareMainDatabase(TDBOrvanta& database, TLogFile* log) {
    try {
        database.EnsureMarkIndexes();
    } catch (const std::exception& error) {
        LogTo(log, error.what());
    }
    // Page reads run on their own connections, side by side, while a submission writes.
    try {
        database.OpenReaders(kMainDbReaders);
    } catch (const std::exception& error) {
        LogTo(log, error.what());
    }
}

}  // namespace orvanta

// The auxiliary database Misc.db: its version row and the six web page templates.
#pragma once

#include <string>
#include <vector>

#include "storage/database_base.h"

namespace orvanta {

// Written only when it is created, so it keeps the rollback journal (its commits are fully synchronous
// like every connection's).
// Thread-safety: no connection lock (empty lock name): the file is read by the thread that starts the service
// only.
class TDBMisc : public TSqliteDataBase {
public:
    TDBMisc(const std::string& fileName, const std::string& key, TLogFile* log);

    // Drops and recreates the tables with their seed rows; each failed step is logged, and then
    // ESQLite3 is raised.
    void CreateSchema();
    // Content of the page of the Default template, empty when there is none. fileName is one of the
    // six page names, never request input.
    std::string ReadPage(const std::string& fileName);
};

// The six default page texts, in seeding order: Default.htm, Login.htm, Register.htm, UserInfo.htm,
// About.htm, ClassMark.htm.
// Thread-safety: constant texts.
struct TDefaultPage {
    const char* FileName;
    std::string Content;
};
const std::vector<TDefaultPage>& DefaultPages();

}  // namespace orvanta

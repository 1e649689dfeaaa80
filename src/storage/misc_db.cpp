#include "storage/misc_db.h"

#include <string>
#include <utility>
#include <vector>

#include "base/text_helpers.h"

namespace orvanta {

// Nothing else writes this file and only the thread that starts the service reads it, so it needs no
// connection lock (empty lock name).
TDBMisc::TDBMisc(const std::string& fileName, const std::string& key, TLogFile* log)
    : TSqliteDataBase(fileName, 1000, "", key, log) {}

void TDBMisc::CreateSchema() {
    // As the main database's: both batches run, each logging its own error, then a failure raises.
    static const std::vector<std::string> schema = {
        "drop table if exists DBVersion;",
        "CREATE TABLE [DBVersion] ([DBVersionID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL,[Name] "
        "VARCHAR(20)  NOT NULL,[MainVersion] INTEGER  NOT NULL,[SubVersion] INTEGER  NOT NULL,[RegCode] "
        "VARCHAR(50)  NULL,[UpdateDate] REAL NOT NULL);",
        "drop table if exists WebPage;",
        "CREATE TABLE [WebPage] ([WebPageID] INTEGER  NOT NULL PRIMARY KEY AUTOINCREMENT,[TemplateName] "
        "NVARCHAR(20)  NOT NULL,[Filename] NVARCHAR(50)  NOT NULL,[Content] TEXT  NULL,[CreateDate] REAL  "
        "NOT NULL);",
    };

    // All seeded pages carry the same version date, whatever day the file is created.
    std::vector<std::string> seed;
    seed.push_back(
        "insert into DBVersion(Name,MainVersion,SubVersion,UpdateDate) "
        "values(\"Misc\",1,0,julianday(datetime(\"now\",\"localtime\")));");
    for (const TDefaultPage& page : DefaultPages()) {
        seed.push_back(std::string("insert into WebPage(TemplateName,Filename,Content,CreateDate) values(\"Default\",\"") +
                       page.FileName + "\",\"" + QuoteSql(page.Content) +
                       "\",julianday(date(\"2018-03-12\",\"localtime\")))");
    }
    RunBatches({&schema, &seed}, false);
}

// Deliberately the logging form: a missing template page is served as an empty page and the site
// goes on (the texts are read once when the service starts), as a page row that does not exist.
std::string TDBMisc::ReadPage(const std::string& fileName) {
    auto table = QuerySafe("select * from WebPage where TemplateName=\"Default\" and FileName=\"" + fileName +
                           "\" limit 1;");
    if (!table || table->AtEnd()) return {};
    return table->Text("Content");
}

}  // namespace orvanta

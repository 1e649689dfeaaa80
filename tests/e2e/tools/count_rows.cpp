// orvanta-count-rows DATABASE QUERY: prints the number a counting query answers on an unencrypted
// database file, read through the program's own SQLite layer while the server may be writing it. Used
// by the browser tests to count the marks a submission left behind.
#include <exception>
#include <iostream>

#include "storage/sqlite_db.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: orvanta-count-rows DATABASE QUERY\n";
        return 2;
    }
    try {
        orvanta::TSQLite3DB db(argv[1], 5000, "");
        db.Open();
        std::cout << db.QueryInt64(argv[2]) << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "orvanta-count-rows: " << e.what() << '\n';
        return 1;
    }
}

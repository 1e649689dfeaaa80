// The process's local time zone switched for one scope: a zone name or a POSIX rule such as
// "EST5EDT,M3.2.0,M11.1.0". The engine's "localtime" and the program's local dates both follow it.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace orvanta::test {

class TLocalTimeZone {
public:
    explicit TLocalTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) Old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TLocalTimeZone() {
        if (Old_)
            setenv("TZ", Old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TLocalTimeZone(const TLocalTimeZone&) = delete;
    TLocalTimeZone& operator=(const TLocalTimeZone&) = delete;

private:
    std::optional<std::string> Old_;
};

}  // namespace orvanta::test

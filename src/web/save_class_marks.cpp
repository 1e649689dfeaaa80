// Stores the scores posted from the class mark page or the app: one category, one date, one period
// and any number of class scores.
#include <exception>
#include <string>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "school/mark_submission.h"
#include "school/rights.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

constexpr std::string_view kScorePrefix = "txtClassScore-";
constexpr std::string_view kDetailPrefix = "txtClassScoreDetail-";

// The form names its fields txtClassScore-<ClassID> and txtClassScoreDetail-<ClassID>. A name counts
// as a score field when it contains the score prefix anywhere but not the detail prefix, and its class
// is read from what follows the prefix's length (not a number: class 0, which no class has).
TMarkSubmission SubmissionOf(const TRequestParams& params) {
    TMarkSubmission submission;
    submission.CategoryID = params.IntValue("selCategory", 0);
    submission.Detailed = params.IntValue("CategoryDetailed", 0) != 0;
    submission.Day = TDate::Parse(params.Value("txtCreateDate")).value_or(TDate::Today());
    submission.Period = params.IntValue("selPeriod", 0);
    for (const auto& [name, value] : params.Items()) {
        if (name.find(kScorePrefix) == std::string::npos || name.find(kDetailPrefix) != std::string::npos)
            continue;
        TPostedScore posted;
        posted.ClassID =
            ToInt64(name.size() > kScorePrefix.size() ? std::string_view(name).substr(kScorePrefix.size())
                                                      : std::string_view{},
                    0);
        posted.Score = value;
        if (const std::string* detail =
                params.Find(std::string(kDetailPrefix) + std::to_string(posted.ClassID)))
            posted.Detail = *detail;
        submission.Scores.push_back(std::move(posted));
    }
    return submission;
}

// A name from the database may hold anything; one submission stays one line of the log.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

// Who submitted what and the answer, for tracing a mark back to its scorer. The scores themselves
// stay out: they are in the Mark table, and the log is no second copy of it.
std::string AuditLine(int userId, const TUserRights& rights, const TMarkSubmission& submission, bool app,
                      const std::string& reply) {
    const std::string who = rights.SignedIn() ? OneLine(rights.UserName) : userId > 0 ? "(已无此用户)" : "(访客)";
    return std::string(app ? "APP 评分提交" : "评分提交") + "：用户 " + std::to_string(userId) + " " + who +
           "，项目 " + std::to_string(submission.CategoryID) + "，日期 " + submission.Day.Iso() + "，班级 " +
           std::to_string(submission.Scores.size()) + " 个，答复 " + (reply.empty() ? "(空)" : reply);
}

}  // namespace

std::string TWebService::SaveClassMarks(int userId, const TRequestParams& params, bool app) {
    TSchoolContext school = State_.School();
    const TMarkSubmission submission = SubmissionOf(params);
    TUserRights rights;
    std::string reply;
    try {
        rights = ReadRights(school.Db.Connection(), userId);
        if (!rights.SignedIn()) {
            // The app hears its usual "not signed in" (the router adds the signed-in digit 0); the site's
            // script loads the scoring page again on 203.
            reply = app ? "405" : "203";
        } else {
            const TSubmitResult result = SaveMarks(school, submission, ScorerOf(rights));
            if (result != TSubmitResult::NothingAllowed) reply = std::to_string(static_cast<int>(result));
        }
    } catch (const std::exception& e) {
        State_.MainDb->LogError(e.what());
        reply.clear();
    }
    LogTo(State_.LogPtr(), AuditLine(userId, rights, submission, app, reply));
    return reply;
}

}  // namespace orvanta

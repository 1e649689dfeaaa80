// Stores the scores posted from the class mark page or the app: one category, one date, one period
// and any number of class scores.
#include <exception>
#include <string>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "school/mark_submission.h"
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

}  // namespace

std::string TWebService::SaveClassMarks(int userId, const TRequestParams& params, bool /*app*/) {
    TSchoolContext school = State_.School();
    TScorer scorer;  // everything allowed until sign-in hands over the requester's rights
    scorer.UserID = userId;
    try {
        const TSubmitResult result = SaveMarks(school, SubmissionOf(params), scorer);
        if (result == TSubmitResult::NothingAllowed) return "";
        return std::to_string(static_cast<int>(result));
    } catch (const std::exception& e) {
        State_.MainDb->LogError(e.what());
        return "";
    }
}

}  // namespace orvanta

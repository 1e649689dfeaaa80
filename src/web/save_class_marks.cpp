// Stores the scores posted from the class mark page or the app: one category, one date, one period
// and any number of class scores.
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/dates.h"
#include "base/text_helpers.h"
#include "school/mark_submission.h"
#include "school/posted_number.h"
#include "school/rights.h"
#include "school/submission_check.h"
#include "web/web_service.h"

namespace orvanta {

namespace {

constexpr std::string_view kScorePrefix = "txtClassScore-";
constexpr std::string_view kDetailPrefix = "txtClassScoreDetail-";

// A submission as read from the form, or the refusal of a field that was no plain whole number.
struct TReadSubmission {
    TMarkSubmission Submission;
    std::size_t ClassFields = 0;  // all of them, even beyond those read into the submission
    std::optional<TSubmitResult> Refusal;
};

// A whole-number field: missing, blank or without any digit it reads as 0 (a category of 0 is none,
// a period of 0 the whole day); digits in any other form than plain decimal are refused with the
// field's reply.
long long IntegerField(const TRequestParams& params, std::string_view name, TSubmitResult refusal,
                       std::optional<TSubmitResult>& firstRefusal) {
    const TPostedNumber number = ReadPostedNumber(params.Value(name));
    if (number.IsMalformed() && !firstRefusal) firstRefusal = refusal;
    return number.Value;
}

// The form names its fields txtClassScore-<ClassID> and txtClassScoreDetail-<ClassID>. A name counts
// as a score field when it contains the score prefix anywhere but not the detail prefix, and its class
// is read from what follows the prefix's length (not a number: class 0, which no class has). Names
// match the detail of a class without regard to letter case, as every parameter name does. Scores
// beyond one more than maxClasses are counted but not read: the submission is refused for them anyway.
TReadSubmission SubmissionOf(const TRequestParams& params, std::size_t maxClasses) {
    TReadSubmission read;
    TMarkSubmission& submission = read.Submission;
    submission.CategoryID = IntegerField(params, "selCategory", TSubmitResult::NoCategory, read.Refusal);
    submission.Detailed = params.IntValue("CategoryDetailed", 0) != 0;
    // Text that is no date at all means today; a real date is checked against the days marks are for.
    submission.Day = TDate::Parse(Trim(params.Value("txtCreateDate"))).value_or(TDate::Today());
    submission.Period = IntegerField(params, "selPeriod", TSubmitResult::BadScore, read.Refusal);

    // One pass over the fields for the details (the first of a name counts), so that a post of many
    // fields costs its length, not its length squared.
    std::unordered_map<std::string, const std::string*> details;
    for (const auto& [name, value] : params.Items())
        if (name.size() > kDetailPrefix.size() &&
            EqualsIgnoringAsciiCase(std::string_view(name).substr(0, kDetailPrefix.size()), kDetailPrefix))
            details.emplace(LowerAscii(name.substr(kDetailPrefix.size())), &value);

    for (const auto& [name, value] : params.Items()) {
        if (name.find(kScorePrefix) == std::string::npos || name.find(kDetailPrefix) != std::string::npos)
            continue;
        if (++read.ClassFields > maxClasses + 1) continue;
        TPostedScore posted;
        const TPostedNumber classId = ReadPostedNumber(
            name.size() > kScorePrefix.size() ? std::string_view(name).substr(kScorePrefix.size()) : std::string_view{});
        posted.ClassID = classId.Value;
        if (classId.IsMalformed() && !read.Refusal) read.Refusal = TSubmitResult::UnknownClass;
        posted.Score = value;
        if (const auto detail = details.find(std::to_string(posted.ClassID)); detail != details.end())
            posted.Detail = *detail->second;
        submission.Scores.push_back(std::move(posted));
    }
    return read;
}

// A name from the database may hold anything; one submission stays one line of the log.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

std::string ReplyOf(TSubmitResult result) { return std::to_string(static_cast<int>(result)); }

// What was submitted, for the log lines.
std::string SubmissionText(const TReadSubmission& read) {
    return "项目 " + std::to_string(read.Submission.CategoryID) + "，日期 " + read.Submission.Day.Iso() + "，班级 " +
           std::to_string(read.ClassFields) + " 个";
}

// Who submitted what and the answer, for tracing a mark back to its scorer. The scores themselves
// stay out: they are in the Mark table, and the log is no second copy of it. A submission refused
// before the user's row was read names the user by number only.
std::string AuditLine(int userId, const std::optional<TUserRights>& rights, const TReadSubmission& read, bool app,
                      const std::string& reply) {
    std::string line = app ? "APP 评分提交" : "评分提交";
    line += "：用户 " + std::to_string(userId);
    if (userId < 1) {
        line += " (访客)";
    } else if (rights) {
        line += ' ';
        line += rights->SignedIn() ? OneLine(rights->UserName) : "(已无此用户)";
    }
    line += "，" + SubmissionText(read) + "，答复 ";
    line += reply.empty() ? "(空)" : reply;
    return line;
}

}  // namespace

std::string TWebService::SaveClassMarks(int userId, const TRequestParams& params, bool app) {
    TSchoolContext school = State_.School();
    const TReadSubmission read = SubmissionOf(params, school.Classes->Count());
    const TMarkSubmission& submission = read.Submission;
    // The site's script loads the scoring page again on 203; the app hears its usual "not signed in"
    // (the router adds the signed-in digit 0).
    const std::string guestReply = app ? "405" : "203";
    std::optional<TUserRights> rights;
    std::string reply;
    // Everything that needs no database is decided before the lock, which every other submission waits for.
    std::optional<TSubmitResult> refusal = read.Refusal;
    if (!refusal && userId >= 1) refusal = CheckSubmission(school, submission);
    if (userId < 1) {
        reply = guestReply;
    } else if (refusal) {
        reply = ReplyOf(*refusal);
    } else {
        try {
            TSQLite3DB& connection = school.Db.Connection();
            TConnectionLockGuard lock(connection);
            const auto deadline = TSubmitClock::now() + State_.SubmissionLockLimit.load();
            rights = ReadRights(connection, userId);
            reply = rights->SignedIn() ? ReplyOf(SaveMarks(school, submission, ScorerOf(*rights), deadline))
                                       : guestReply;
        } catch (const std::exception& error) {
            // The teacher is told the scores were not saved; the log says why and what was lost.
            State_.MainDb->LogError(std::string(app ? "APP 评分保存失败" : "评分保存失败") + "（用户 " +
                                    std::to_string(userId) + "，" + SubmissionText(read) +
                                    "）：" + OneLine(error.what()));
            reply.clear();
        }
    }
    LogTo(State_.LogPtr(), AuditLine(userId, rights, read, app, reply));
    return reply;
}

}  // namespace orvanta

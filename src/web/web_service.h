// TWebService owns the site's page texts and builds every page fragment and JSON reply.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/thread_annotations.h"
#include "web/service_state.h"
#include "web/request_params.h"

namespace orvanta {

// Thread-safety: the site texts (pages, titles, folders, template) are written by ResetTemplate and
// PrepareSite only while the service is stopped, and read by the connection threads while it runs.
// NavMutex_ guards the two navigation bars, which BuildNavBars may replace while requests read them.
// The builders may run on several connection threads at once; SaveClassMarks takes the main database's
// connection lock for the part of a submission that needs it (and holds it for at most the state's
// SubmissionLockLimit).
class TWebService {
public:
    TWebService(TServiceState& state, std::string templateName);

    // --- Site (pages, navigation, static files) ---
    void ResetTemplate();
    void PrepareSite();
    void BuildNavBars() EXCLUDES(NavMutex_);
    void LoadPages();
    void ApplyTitles();
    std::string LoadPageText(const std::string& fileName);
    // Full path of the file a (lower-cased, slash-less) request path names, or empty.
    std::filesystem::path ResolveStaticFile(const std::string& path) const;
    static std::string WrapHtmlPage(const std::string& title, const std::string& body);

    std::shared_ptr<const std::string> NavSignedIn() const EXCLUDES(NavMutex_);
    std::shared_ptr<const std::string> NavSignedOut() const EXCLUDES(NavMutex_);
    // Served page texts (titled); empty until PrepareSite.
    const std::string& HomePage() const { return DefaultPage_; }
    const std::string& ClassMarkPage() const { return ClassMarkPage_; }
    const std::string& AboutPage() const { return AboutTitled_; }
    const std::string& LoginPage() const { return LoginTitled_; }
    const std::string& RegisterPage() const { return RegisterTitled_; }
    const std::string& UserInfoPage() const { return UserInfoPage_; }

    const std::string& TemplateName() const { return TemplateName_; }
    const std::filesystem::path& WebFolder() const { return WebFolder_; }
    const std::filesystem::path& TemplateFolder() const { return TemplateFolder_; }

    // --- Builders (fragments and JSON) ---
    std::string BuildHomePage(int userId, const TRequestParams& params);
    std::string BuildHomeReport(int userId, const TRequestParams& params);
    // "203" for a guest.
    std::string BuildClassMarkPage(int userId, int categoryId, const std::string& createDate, int period);
    // Stores a submission as the signed-in user userId (0 for none) and logs it. Answers the code of
    // the result (TSubmitResult), "" when storage failed or the submission ran past its time limit
    // (both logged with their cause), and for a guest (or a user deleted since signing in) "203", or
    // "405" for the app. A submission that fails a check needing no database (numbers, the category,
    // too many or repeated classes, period, day, scores against the category's scale) is refused
    // before the main connection's lock is taken; the rest runs under that lock, with the rights read
    // from the user's row there.
    std::string SaveClassMarks(int userId, const TRequestParams& params, bool app);
    std::string BuildAppVersion(bool online);
    std::string BuildAppHome(int userId, const TRequestParams& params);
    std::string BuildAppMark(int userId, const TRequestParams& params);
    // The classes not yet scored on a day, and the current marks with who entered them: "106" + JSON
    // for a signed-in user, "4050" for a guest (or a user deleted since signing in).
    std::string BuildAppUnscored(int userId, const TRequestParams& params);

    TServiceState& State() { return State_; }

private:
    TServiceState& State_;
    std::string TemplateName_;
    unsigned char PageSource_ = 0;
    std::filesystem::path WebFolder_;
    std::filesystem::path TemplateFolder_;

    mutable TMutex NavMutex_;
    std::shared_ptr<const std::string> NavSignedIn_ GUARDED_BY(NavMutex_);
    std::shared_ptr<const std::string> NavSignedOut_ GUARDED_BY(NavMutex_);

    std::string DefaultPage_, LoginPage_, RegisterPage_, UserInfoPage_, ClassMarkPage_, AboutPage_;
    std::string AboutTitled_, LoginTitled_, RegisterTitled_;
};

}  // namespace orvanta
